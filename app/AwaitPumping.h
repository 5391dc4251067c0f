#pragma once
#include <QCoreApplication>
#include <chrono>
#include <future>

// Waits until a result computed on another thread is ready and lets the message loop run
// meanwhile, so that a call that can block for long (the flush of a slow medium) never
// freezes the window.
template <class T> void AwaitPumping(const std::future<T>& pending)
{
    while (pending.wait_for(std::chrono::milliseconds(20)) != std::future_status::ready)
        QCoreApplication::processEvents();
}
