#pragma once

#include <cstdio>

namespace cli {

// Progress of a long walk on a terminal: one bar redrawn in place, only when
// its percentage changes. Where the stream is not a terminal (a log, a pipe)
// it writes a plain line at every tenth instead, so logs stay short.
class ProgressBar
{
public:
    // lineFormat: the plain line written where the stream is not a
    // terminal, given done, total and the percentage.
    explicit ProgressBar(std::FILE *stream, const char *lineFormat = "Indexing: %d/%d files (%d%%)\n");
    ProgressBar(const ProgressBar &) = delete;
    ProgressBar &operator=(const ProgressBar &) = delete;

    void update(int done, int total);
    // Ends the bar's line; nothing more is drawn afterwards.
    void finish();

private:
    static constexpr int _width = 30;

    std::FILE *_stream;
    const char *_lineFormat;
    bool _terminal;
    int _lastPercent = -1;
    bool _drawn = false;
};

} // namespace cli
