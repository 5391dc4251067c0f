#pragma once
#include "tests/harness/Media.h"

#include <QTest>
#include <cstdio>

// Like QTEST_MAIN with App as the application, but first enters a private mount namespace,
// so the tests can mount their own media (and the mounts vanish with the test program).
#define BRINDLEMAR_TEST_MAIN_WITH(App, TestObject)                                            \
    int main(int argc, char** argv)                                                            \
    {                                                                                          \
        if (!TestMedium::EnterPrivateMounts() && qEnvironmentVariableIsSet("CI")) {            \
            /* CI must not pass with the media tests skipped. */                               \
            std::fprintf(stderr, "cannot enter a private mount namespace\n");                  \
            return 1;                                                                          \
        }                                                                                      \
        qputenv("QT_QPA_PLATFORM", "offscreen");                                               \
        App app(argc, argv);                                                                   \
        TestObject test;                                                                       \
        return QTest::qExec(&test, argc, argv);                                                \
    }

// Skips a test that needs media on loop devices where there are none; CI must not pass
// with such a test skipped.
#define BRINDLEMAR_REQUIRE_LOOP_MEDIA()                                                        \
    do {                                                                                       \
        if (!TestMedium::LoopAvailable()) {                                                    \
            if (qEnvironmentVariableIsSet("CI"))                                               \
                QFAIL("no loop devices in the private mount namespace");                       \
            QSKIP("no loop devices here: real block media cannot be made");                    \
        }                                                                                      \
    } while (false)
