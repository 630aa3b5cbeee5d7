// Debian's nestopia core leaks what its retro_load_game allocates; that is its fault,
// not the host's, so the leak checker of the sanitizer build is told to pass over it.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:nestopia_libretro.so\n";
}
