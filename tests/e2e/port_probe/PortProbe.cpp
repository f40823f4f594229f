// Stands in for the desktop's opener (xdg-open) that the tuner starts for a link: it tells which
// ports of the card windows the process it runs in may use, a line each ("20c closed") in the
// file $VELTORA_PORT_PROBE_OUT, then "done". A port instruction without the permission bit is a
// fault, not an error code: the fault handler jumps back.
#include <csetjmp>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#if defined(__x86_64__) || defined(__i386__)
#include <sys/io.h>
#endif

namespace {

sigjmp_buf refused;

void OnFault(int) {
    siglongjmp(refused, 1);
}

bool PortOpen([[maybe_unused]] unsigned port) {
#if defined(__x86_64__) || defined(__i386__)
    if (sigsetjmp(refused, 1) == 0) {
        (void)inb(static_cast<unsigned short>(port));
        return true;
    }
#endif
    return false;
}

} // namespace

int main() {
    const char* out = std::getenv("VELTORA_PORT_PROBE_OUT");
    std::FILE* file = out != nullptr ? std::fopen(out, "w") : nullptr;
    if (file == nullptr) {
        return 2;
    }
    struct sigaction onFault {};
    onFault.sa_handler = OnFault;
    sigaction(SIGSEGV, &onFault, nullptr);
    struct Window {
        unsigned first;
        unsigned count;
    };
    for (const Window window : {Window{0x20C, 4}, Window{0x30C, 4}, Window{0x350, 16}}) {
        for (unsigned port = window.first; port < window.first + window.count; ++port) {
            std::fprintf(file, "%x %s\n", port, PortOpen(port) ? "open" : "closed");
        }
    }
    std::fprintf(file, "done\n");
    std::fclose(file);
    return 0;
}
