/*
 * Checks the embedded icon font and the helpers that draw its glyphs. Each named code point must
 * be a glyph of the font and must draw a picture unlike every other. Its ligature word must draw
 * the same picture. Drawn pixmaps must take the requested colour, size, device pixel ratio and
 * per-state colour. Images are converted to ARGB32 before comparison, so a difference in format
 * alone cannot make two equal pictures compare unequal.
 */
#include "app/icons.h"

#include <gtest/gtest.h>

#include <QFontMetrics>
#include <QImage>
#include <QPixmap>

#include <vector>

namespace {

// Pairs a ligature word of the font with the code point the app uses for the same icon.
struct NamedIcon
{
    const char *ligature;
    char16_t codepoint;
};

// Built once, on the first call. The order matters only for the failure messages that name a pair.
const std::vector<NamedIcon> &namedIcons()
{
    static const std::vector<NamedIcon> icons = {
        {"book", Icons::book},
        {"search", Icons::search},
        {"group", Icons::group},
        {"business", Icons::business},
        {"apartment", Icons::apartment},
        {"check_box", Icons::checkBox},
        {"check_box_outline_blank", Icons::task},
        {"work", Icons::work},
        {"person", Icons::person},
        {"description", Icons::description},
        {"note", Icons::note},
        {"meeting_room", Icons::meetingRoom},
        {"settings", Icons::settings},
        {"folder", Icons::folder},
        {"folder_open", Icons::folderOpen},
        {"add", Icons::add},
        {"chevron_left", Icons::chevronLeft},
        {"chevron_right", Icons::chevronRight},
        {"expand_more", Icons::expandMore},
        {"expand_less", Icons::expandLess},
        {"close", Icons::close},
        {"error", Icons::error},
        {"info", Icons::info},
        {"link", Icons::link},
        {"attach_file", Icons::attachFile},
        {"calendar_today", Icons::calendarToday},
        {"delete", Icons::trash},
    };
    return icons;
}

// Share of pixels the glyph covers.
double coverage(const QImage &image)
{
    // A pixel counts as inked when its alpha is above 64 of 255, so faint anti-aliased edges are
    // left out.
    int inked = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            inked += qAlpha(image.pixel(x, y)) > 64 ? 1 : 0;
    // For example, 57 inked pixels in a 24×24 image give 57/576, about 0.099.
    return static_cast<double>(inked) / (image.width() * image.height());
}

QImage render(const QString &text, const QColor &colour, int size = 24, qreal ratio = 1.0)
{
    // Converted so that pixel reads and image equality always compare the same format.
    return materialPixmap(text, colour, size, ratio).toImage().convertToFormat(QImage::Format_ARGB32);
}

} // namespace

TEST(Icons, FontIsEmbeddedAndRegistered)
{
    EXPECT_EQ(materialIconFamily(), QStringLiteral("Material Icons"));
    EXPECT_EQ(materialIconFont(24).family(), QStringLiteral("Material Icons"));
}

TEST(Icons, EveryNamedIconIsAGlyphOfTheFont)
{
    const QFontMetrics metrics(materialIconFont(24));
    std::vector<QImage> images;
    for (const NamedIcon &icon : namedIcons()) {
        SCOPED_TRACE(icon.ligature);
        EXPECT_TRUE(metrics.inFontUcs4(icon.codepoint));
        const QImage image = render(QString(QChar(icon.codepoint)), Qt::black);
        const double share = coverage(image);
        // Staying between 3% and 90% coverage rules out an empty glyph and a filled box alike.
        EXPECT_GT(share, 0.03);
        EXPECT_LT(share, 0.9);
        images.push_back(image);
    }
    // A missing glyph would draw as the same box (or nothing) every time.
    for (size_t i = 0; i < images.size(); ++i)
        for (size_t j = i + 1; j < images.size(); ++j)
            EXPECT_NE(images[i], images[j])
                << namedIcons()[i].ligature << " and " << namedIcons()[j].ligature;
}

TEST(Icons, LigatureNamesDrawTheirGlyphs)
{
    for (const NamedIcon &icon : namedIcons()) {
        // The font turns each ligature word into its glyph, so the word and the single code point
        // must give identical images.
        EXPECT_EQ(render(QString::fromLatin1(icon.ligature), Qt::black),
                  render(QString(QChar(icon.codepoint)), Qt::black))
            << icon.ligature;
    }
}

TEST(Icons, GlyphTakesTheColourAndSize)
{
    const QColor colour = QColor::fromRgba(0xFF1565C0);
    // At 32 logical pixels and a ratio of 2, the pixmap is 64×64 device pixels.
    const QImage image = render(QString(QChar(Icons::book)), colour, 32, 2.0);
    EXPECT_EQ(image.size(), QSize(64, 64));
    int opaque = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor pixel = QColor::fromRgba(image.pixel(x, y));
            if (pixel.alpha() == 255) {
                ++opaque;
                // Fully opaque pixels must carry exactly the requested colour; partly transparent
                // edge pixels are skipped.
                EXPECT_EQ(pixel, colour);
            }
        }
    }
    EXPECT_GT(opaque, 100);

    const QIcon icon = materialIcon(Icons::add, Qt::red, 24);
    EXPECT_FALSE(icon.isNull());
    // materialIcon's 24×24 pixmap must be inked as well.
    EXPECT_GT(coverage(icon.pixmap(24, 24).toImage().convertToFormat(QImage::Format_ARGB32)), 0.03);
}

TEST(Icons, ToggleIconHasOneColourPerState)
{
    const QIcon icon = materialToggleIcon(Icons::book, Qt::gray, Qt::blue, 24);
    const QImage off = icon.pixmap(QSize(24, 24), QIcon::Normal, QIcon::Off)
                           .toImage()
                           .convertToFormat(QImage::Format_ARGB32);
    const QImage on =
        icon.pixmap(QSize(24, 24), QIcon::Normal, QIcon::On).toImage().convertToFormat(QImage::Format_ARGB32);
    // Scans row by row and returns the first fully opaque pixel's colour, or an invalid colour if
    // there is none.
    auto opaqueColour = [](const QImage &image) {
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (qAlpha(image.pixel(x, y)) == 255)
                    return QColor::fromRgba(image.pixel(x, y));
        return QColor();
    };
    EXPECT_EQ(opaqueColour(off), QColor(Qt::gray));
    EXPECT_EQ(opaqueColour(on), QColor(Qt::blue));
}
