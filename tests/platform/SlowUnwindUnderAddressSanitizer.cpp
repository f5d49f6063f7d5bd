// glib is built without frame pointers, so the fast unwinder stops at g_malloc0 and LeakSanitizer
// cannot tell libsecret's own allocations from ours. This binary is small enough to unwind fully.
#if defined(__SANITIZE_ADDRESS__)
extern "C" const char* __asan_default_options()
{
    return "fast_unwind_on_malloc=0";
}
#endif
