// A character set converter of the C library's kind (gconv), as a caller's GCONV_PATH could name
// one: loading it is all it takes for its code to run, so it marks every load in a file beside
// itself (<its file>.loaded, the loading process's user id, a line each). It converts nothing.
#include <dlfcn.h>
#include <gconv.h>

#include <cstdio>
#include <string>
#include <unistd.h>

namespace {

struct MarkTheLoad {
    MarkTheLoad() {
        Dl_info info{};
        if (::dladdr(reinterpret_cast<const void*>(&MarkTheLoad::Here), &info) == 0 ||
            info.dli_fname == nullptr) {
            return;
        }
        if (std::FILE* mark = std::fopen((std::string(info.dli_fname) + ".loaded").c_str(), "a")) {
            std::fprintf(mark, "%u\n", static_cast<unsigned>(::geteuid()));
            std::fclose(mark);
        }
    }
    static void Here() {}
} markTheLoad;

} // namespace

extern "C" {

int gconv_init(__gconv_step*) {
    return __GCONV_NOCONV;
}

int gconv(__gconv_step*, __gconv_step_data*, const unsigned char**, const unsigned char*,
          unsigned char**, size_t*, int, int) {
    return __GCONV_NOCONV;
}

void gconv_end(__gconv_step*) {}

} // extern "C"
