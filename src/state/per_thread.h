#pragma once

namespace vantrixer {

// One T for each thread that asks, made on first use and kept while the thread runs (a batch
// worker reuses its buffers from file to file).
//
// With mingw-w64's thread support the destructors of thread_local objects may run after the
// thread's own storage is gone, which crashes the process now and then as a worker ends. On
// Windows each thread's T is therefore left to the end of the process, when the system takes
// it back; the workers are few and live as long as the batch.
template <class T>
T& perThread()
{
#ifdef _WIN32
    thread_local T* object = new T();
    return *object;
#else
    thread_local T object;
    return object;
#endif
}

}  // namespace vantrixer
