// Threads of the server's own (background work) that never take a signal. Made before the
// server blocks its stop signals (main.cpp), a thread would inherit the open mask and could
// take SIGTERM itself, ending the process without a graceful stop; these block every
// signal, so SIGTERM and SIGINT reach the thread that waits for them.
#pragma once

#include <pthread.h>

#include <csignal>
#include <thread>
#include <utility>

namespace threads {

// Starts `work` on a new thread with every signal blocked, named `name` (at most 15
// characters) so that `top -H` and the tests can tell it from the server's threads.
template <class Work>
std::thread start_signal_free(const char* name, Work&& work) {
    sigset_t all, before;
    sigfillset(&all);
    pthread_sigmask(SIG_SETMASK, &all, &before);
    std::thread thread(std::forward<Work>(work));
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
    pthread_setname_np(thread.native_handle(), name);
    return thread;
}

}  // namespace threads
