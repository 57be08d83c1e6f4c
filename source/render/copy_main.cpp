// render_copy INPUT OUTPUT: reads INPUT and writes its samples unchanged to OUTPUT through
// the renderer's own audio file layer, in the chunks the renderer uses, in the format a
// render would write. The copy-only baseline of scripts/bench-render.sh: what reading and
// writing alone cost.
#include "render/audio_file.h"
#include "render/render_loop.h"
#include "render/render_options.h"

#include <cstdio>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: render_copy INPUT OUTPUT\n");
        return 2;
    }
    using namespace norvikrender;
    std::string error;
    auto reader = openAudioReader(pathFromUtf8(argv[1]), error);
    if (!reader) {
        std::fprintf(stderr, "render_copy: %s: %s\n", argv[1], error.c_str());
        return 2;
    }
    const AudioFileInfo& info = reader->info();
    const auto output = pathFromUtf8(argv[2]);
    auto writer = createAudioWriter(output, info.sampleRate, info.channels, outputFormatFor(info, output, false, 0), error);
    if (!writer) {
        std::fprintf(stderr, "render_copy: %s: %s\n", argv[2], error.c_str());
        return 2;
    }
    std::vector<double> chunk(static_cast<std::size_t>(chunkFrames) * static_cast<std::size_t>(info.channels));
    for (;;) {
        const std::int64_t got = reader->read(chunk.data(), chunkFrames);
        if (got < 0 || (got > 0 && !writer->write(chunk.data(), got))) {
            std::fprintf(stderr, "render_copy: cannot copy\n");
            return 1;
        }
        if (got < chunkFrames)
            break;
    }
    return writer->finish() ? 0 : 1;
}
