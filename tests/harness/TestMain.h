#pragma once
#include "tests/harness/MediaTestMain.h"

#include <QApplication>

// The window's tests: a private mount namespace, then the widgets' application.
#define BRINDLEMAR_TEST_MAIN(TestObject) BRINDLEMAR_TEST_MAIN_WITH(QApplication, TestObject)
