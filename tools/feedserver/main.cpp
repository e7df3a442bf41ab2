// The sample feed on loopback, for the demo and by hand:
//   feedserver [--port N] [--entries N] [--media DIR] [--fault NAME] [--delay-ms N] [--attack NAME]
//              [--clip WIDTHxHEIGHT@FPS]
// --clip: every entry plays one 30-second clip of that size and rate (for benchmarks).
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>
#include <string_view>

#include "tools/feedserver/FeedServer.h"

namespace {

// The process ends at once, as the signal's default action would, only with a good status. A
// stop that waits for its connections would wait out the server library's time-outs for every one
// still open (a keep-alive connection of an app, a paused player that no longer reads its clip):
// seconds.
void onSignal(int) { ::_exit(0); }

int usage() {
    std::cerr << "usage: feedserver [--port N] [--entries N] [--media DIR] [--fault NAME] [--delay-ms N] [--attack NAME]\n"
                 "                  [--clip WIDTHxHEIGHT@FPS]\n"
                 "faults: none server-error garbage top-level-array wrong-types slow closed-mid-body\n"
                 "attacks:";
    for (auto attack : feedserver::allAttacks()) std::cerr << " " << feedserver::attackName(attack);
    std::cerr << "\n";
    return 2;
}

// "1280x720@30": one clip of that size and rate, in both sizes of the set.
bool clip(const std::string& text, feedserver::ClipSet& out) {
    int width = 0, height = 0, fps = 0;
    char end = 0;
    if (std::sscanf(text.c_str(), "%dx%d@%d%c", &width, &height, &fps, &end) != 3) return false;
    if (width < 16 || height < 16 || width > 3840 || height > 2160 || width % 2 || height % 2 || fps < 1 || fps > 120) return false;
    out = feedserver::ClipSet({{30, fps, 1, 440}}, width, height, width, height);
    return true;
}

bool parse(int argc, char** argv, feedserver::FeedServerOptions& o) {
    for (int i = 1; i < argc; ++i) {
        const std::string_view flag = argv[i];
        if (i + 1 >= argc) return false;
        const std::string value = argv[++i];
        char* end = nullptr;
        const long long number = std::strtoll(value.c_str(), &end, 10);
        const bool isNumber = !value.empty() && *end == '\0' && number >= 0;
        if (flag == "--port" && isNumber && number <= 65535) o.port = static_cast<int>(number);
        else if (flag == "--entries" && isNumber) o.entries = static_cast<std::size_t>(number);
        else if (flag == "--delay-ms" && isNumber) o.slowDelay = std::chrono::milliseconds(number);
        else if (flag == "--media") o.mediaDir = value;
        else if (flag == "--fault" && feedserver::faultFromName(value)) o.fault = *feedserver::faultFromName(value);
        else if (flag == "--attack" && feedserver::attackFromName(value)) o.attack = *feedserver::attackFromName(value);
        else if (flag == "--clip" && clip(value, o.clips)) continue;
        else return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    feedserver::FeedServerOptions options;
    options.mediaDir = "feedserver-media";
    // Clips long enough to try the player's controls, floating window and full screen; the
    // first start makes them, later ones find them in the directory.
    options.clips = feedserver::ClipSet::sample();
    if (!parse(argc, argv, options)) return usage();
    feedserver::FeedServer server(options);
    std::string error;
    if (!server.start(&error)) {
        std::cerr << "feedserver: " << error << "\n";
        return 1;
    }
    std::cout << "listening on 127.0.0.1:" << server.port() << std::endl;
    std::signal(SIGINT, onSignal);
    std::signal(SIGTERM, onSignal);
    for (;;) pause();
}
