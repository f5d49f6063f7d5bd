// Qt Multimedia, its FFmpeg plugin and Qt's platform plugins are built without frame pointers, so the
// fast unwinder stops inside them and LeakSanitizer cannot tell what they keep from what we lose.
// This binary never loads a JIT that registers unwind tables (the offscreen platform draws without
// OpenGL), so it can unwind fully.
#if defined(__SANITIZE_ADDRESS__)
extern "C" const char* __asan_default_options()
{
    return "fast_unwind_on_malloc=0";
}
#endif
