#pragma once
// A thread for start-up work beside the windows' thread: it keeps off the processor of the
// thread that starts it (where it has another), which would otherwise wait for it. Throws
// std::system_error as std::thread does.
#include <functional>
#include <thread>

std::thread StartHelperThread(std::function<void()> work);
