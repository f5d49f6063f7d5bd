// Qt Multimedia, its FFmpeg plugin and the GL driver are built without frame pointers, so the fast
// unwinder stops inside them and LeakSanitizer cannot tell what they keep from what we lose. This
// binary unwinds fully; the scenario's display runs a GL driver without a JIT (CaptureWindowTests.cpp).
#if defined(__SANITIZE_ADDRESS__)
extern "C" const char* __asan_default_options()
{
    return "fast_unwind_on_malloc=0";
}
#endif
