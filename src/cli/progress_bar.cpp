/*
 * Shows progress on a stream, choosing once at construction whether it is a terminal. On a
 * terminal, update redraws one bar in place with a carriage return, and finish ends that line.
 * Elsewhere, update writes a plain formatted line each time the percentage crosses into a new
 * tenth.
 */
#include "progress_bar.h"

#include <unistd.h>

#include <string>

namespace cli {

ProgressBar::ProgressBar(std::FILE *stream, const char *lineFormat)
    : _stream(stream), _lineFormat(lineFormat), _terminal(::isatty(::fileno(stream)) == 1)
{
}

void ProgressBar::update(int done, int total)
{
    // Multiplied in long long so that done * 100 cannot overflow an int; a zero total counts as
    // done.
    const int percent = total > 0 ? static_cast<int>(static_cast<long long>(done) * 100 / total) : 100;
    if (_terminal) {
        if (percent == _lastPercent)
            return;
        // For example, 50% of the width of 30 fills 15 cells with '#'.
        const int filled = percent * _width / 100;
        const std::string bar = std::string(static_cast<size_t>(filled), '#') +
                                std::string(static_cast<size_t>(_width - filled), ' ');
        std::fprintf(_stream, "\r[%s] %d/%d", bar.c_str(), done, total);
        std::fflush(_stream);
        _drawn = true;
    } else {
        const int step = percent / 10;
        // The first call always prints, since _lastPercent starts at -1; after that, 7% then 12%
        // prints again, while 12% then 18% does not.
        if (_lastPercent >= 0 && step == _lastPercent / 10)
            return;
        std::fprintf(_stream, _lineFormat, done, total, percent);
    }
    _lastPercent = percent;
}

void ProgressBar::finish()
{
    // The newline is written only if a bar was drawn, so a run with no updates adds no empty line.
    if (_terminal && _drawn)
        std::fputc('\n', _stream);
    _drawn = false;
}

} // namespace cli
