// The amount of work a heavy test does in the build it runs in. The
// sanitizer builds run several times slower than the x86-64 release and the
// i386 build about twice as slow, so the long tests take fewer cases there.
#pragma once

#if defined(__SANITIZE_ADDRESS__)
constexpr bool addressSanitizerBuild = true;
#else
constexpr bool addressSanitizerBuild = false;
#endif
#if defined(__SANITIZE_THREAD__)
constexpr bool threadSanitizerBuild = true;
#else
constexpr bool threadSanitizerBuild = false;
#endif
#if defined(__i386__)
constexpr bool i386Build = true;
#else
constexpr bool i386Build = false;
#endif

// The value for the current build.
template <typename T>
constexpr T perBuild(T release, T i386, T addressSanitizer, T threadSanitizer)
{
    return addressSanitizerBuild  ? addressSanitizer
           : threadSanitizerBuild ? threadSanitizer
           : i386Build            ? i386
                                  : release;
}

// How long a test waits for an answer (a line of the program, the end of a
// search thread or of the program) before it calls it a hang. Sized for a
// machine shared with matches and builds (a load of 25 on 15 cores), where
// the sanitizer builds answer tens of times slower than an idle release
// build; a hang still fails within a few minutes.
constexpr int HANG_TIMEOUT_MS = perBuild(60000, 90000, 180000, 180000);
