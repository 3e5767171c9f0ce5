/*
 * Checks the colour layer from its conversions up to whole schemes: CIE L* against luminance Y,
 * CAM16 hue, chroma and tone (Hct) read from sRGB colours and solved back from requested values,
 * TonalPalette tones, and ColorScheme roles built from a seed. The three helpers in the anonymous
 * namespace supply the tolerances these checks need. They give the hue difference around the
 * circle, the largest per-channel difference of two colours, and the straight-line distance
 * between two points of the hue-chroma plane. Most expectations allow for results being rounded to
 * whole 8-bit channels, so one channel step or half a tone unit of slack is used rather than exact
 * equality.
 */
#include "app/material_color.h"

#include <gtest/gtest.h>

#include <QColor>

#include <algorithm>
#include <cmath>
#include <functional>
#include <numbers>
#include <vector>

namespace {

// Shortest way round the hue circle between two angles in degrees, giving 0 to 180. The absolute
// difference is wrapped by fmod, then the shorter of the two arcs is taken: for 350 and 10 the
// difference is 340, and min(340, 20) gives 20.
double hueDistance(double a, double b)
{
    const double d = std::fmod(std::abs(a - b), 360.0);
    return std::min(d, 360.0 - d);
}

// Largest of the three absolute red, green and blue differences, with alpha ignored. A bound of 1
// lets each channel be off by one rounding step: (10, 20, 30) against (11, 18, 30) gives 2 and
// would fail such a bound.
int channelDistance(const QColor &a, const QColor &b)
{
    return std::max(
        {std::abs(a.red() - b.red()), std::abs(a.green() - b.green()), std::abs(a.blue() - b.blue())});
}

// Distance in CAM16's chroma plane, where hue is an angle and chroma a radius.
double chromaPlaneDistance(double hueA, double chromaA, double hueB, double chromaB)
{
    // Each (hue, chroma) pair is turned from polar into Cartesian form, with hue converted from
    // degrees to radians, and hypot gives the straight distance. Same hue with chromas 4 and 1
    // gives 3; opposite hues with chroma 4 each give 8. At chroma 0 the hue drops out, so a true
    // grey lies at a distance equal to the other point's chroma.
    const double ra = hueA * std::numbers::pi / 180.0;
    const double rb = hueB * std::numbers::pi / 180.0;
    return std::hypot(chromaA * std::cos(ra) - chromaB * std::cos(rb),
                      chromaA * std::sin(ra) - chromaB * std::sin(rb));
}

} // namespace

// yFromLstar maps L* 0..100 to Y on the same 0..100 scale; the ends must land on 0 and 100 and L*
// 50 must give Y of about 18.42.
TEST(Lstar, MatchesCieDefinition)
{
    EXPECT_DOUBLE_EQ(yFromLstar(0.0), 0.0);
    EXPECT_NEAR(yFromLstar(100.0), 100.0, 1e-9);
    EXPECT_NEAR(yFromLstar(50.0), 18.4187, 1e-4);
    // Both branches meet at L* 8 without a step.
    EXPECT_NEAR(yFromLstar(8.0 - 1e-9), yFromLstar(8.0 + 1e-9), 1e-6);
    // lstarFromY must undo yFromLstar to within 1e-9; 0.5 and 3 exercise the branch below L* 8 and
    // the other values the branch above it.
    for (double lstar : {0.5, 3.0, 8.0, 20.0, 50.0, 77.7, 99.0})
        EXPECT_NEAR(lstarFromY(yFromLstar(lstar)), lstar, 1e-9) << lstar;
}

// CAM16 correlates of the sRGB primaries and white under the default viewing
// conditions; the tones are the primaries' CIE L*.
TEST(Cam16, KnownValuesOfPrimaries)
{
    // Expected CAM16 correlates for one ARGB colour; the tone column doubles as the colour's CIE
    // L*.
    struct Case
    {
        QRgb color;
        double hue, chroma, tone;
    };
    const std::vector<Case> cases = {
        {0xFFFF0000, 27.408, 113.357, 53.241},
        {0xFF00FF00, 142.139, 108.410, 87.735},
        {0xFF0000FF, 282.788, 87.230, 32.297},
        {0xFFFFFFFF, 209.492, 2.869, 100.0},
    };
    // Hue must match within 0.1 degree, chroma within 0.2 and tone within 0.01.
    for (const Case &c : cases) {
        // Names the colour being checked in any failure raised inside the loop.
        SCOPED_TRACE(QColor::fromRgba(c.color).name().toStdString());
        const Hct hct = Hct::fromColor(QColor::fromRgba(c.color));
        EXPECT_NEAR(hct.hue(), c.hue, 0.1);
        EXPECT_NEAR(hct.chroma(), c.chroma, 0.2);
        EXPECT_NEAR(hct.tone(), c.tone, 0.01);
    }
    // Black must come out with zero chroma and zero tone; its hue is not checked.
    const Hct black = Hct::fromColor(Qt::black);
    EXPECT_NEAR(black.chroma(), 0.0, 1e-9);
    EXPECT_NEAR(black.tone(), 0.0, 1e-9);
}

TEST(Hct, SolvedColoursHaveTheRequestedTone)
{
    // 9 hues by 7 chromas by tones 1, 8, ..., 99 in steps of 7, with chroma up to 150; whatever
    // chroma is asked for, the solver must hit the tone within half a unit.
    for (double hue : {0.0, 27.0, 60.0, 110.0, 142.0, 200.0, 254.0, 283.0, 330.0}) {
        for (double chroma : {0.0, 4.0, 16.0, 36.0, 48.0, 84.0, 150.0}) {
            for (double tone = 1.0; tone < 100.0; tone += 7.0) {
                SCOPED_TRACE(testing::Message() << "hue " << hue << " chroma " << chroma << " tone " << tone);
                EXPECT_NEAR(Hct::from(hue, chroma, tone).tone(), tone, 0.5);
            }
            // Tones 95 and 98 are not reached by the stepped loop, so the near-white end is
            // covered separately.
            for (double tone : {95.0, 98.0, 99.0})
                EXPECT_NEAR(Hct::from(hue, chroma, tone).tone(), tone, 0.5)
                    << hue << " " << chroma << " " << tone;
        }
    }
}

// Tone 0 and 100 must give exact black and white for every hue and chroma listed, including chroma
// 0 and 200, through both Hct::from and TonalPalette::tone.
TEST(Hct, ToneZeroIsBlackAndHundredIsWhite)
{
    for (double hue : {0.0, 120.0, 283.0}) {
        for (double chroma : {0.0, 48.0, 200.0}) {
            EXPECT_EQ(Hct::from(hue, chroma, 0.0).toColor(), QColor(Qt::black)) << hue << " " << chroma;
            EXPECT_EQ(Hct::from(hue, chroma, 100.0).toColor(), QColor(Qt::white)) << hue << " " << chroma;
            EXPECT_EQ(TonalPalette(hue, chroma).tone(0), QColor(Qt::black));
            EXPECT_EQ(TonalPalette(hue, chroma).tone(100), QColor(Qt::white));
        }
    }
}

// Where sRGB has room for the chroma, palettes keep their hue; only the
// rounding to whole channel values moves it a little.
TEST(Hct, PaletteColoursKeepTheirHue)
{
    // 24 hues at 15-degree steps, three chromas and ten tones; each palette colour is read back to
    // Hct and compared with the hue and chroma the palette was built with.
    for (double hue = 0.0; hue < 360.0; hue += 15.0) {
        for (double chroma : {24.0, 48.0, 84.0}) {
            const TonalPalette palette(hue, chroma);
            for (double tone : {10.0, 20.0, 30.0, 40.0, 50.0, 60.0, 70.0, 80.0, 90.0, 95.0}) {
                const Hct result = Hct::fromColor(palette.tone(tone));
                if (result.chroma() < 20.0)
                    continue; // too grey for the hue to be defined to a few degrees
                // hueDistance handles the wrap at 360, so a requested hue of 0 read back as 359
                // counts as 1 degree off.
                EXPECT_LT(hueDistance(result.hue(), hue), 2.5)
                    << "hue " << hue << " chroma " << chroma << " tone " << tone << " got " << result.hue();
                // Reduced where needed, never raised.
                EXPECT_LT(result.chroma(), chroma + 1.0) << hue << " " << chroma << " " << tone;
            }
        }
    }
}

TEST(Hct, ChromaThatFitsIsKept)
{
    // Each of these colours exists in sRGB, so the solver must find it rather
    // than a greyer one.
    for (QRgb rgb : {0xFF6750A4u, 0xFF2196F3u, 0xFF4CAF50u, 0xFFF44336u, 0xFF9C27B0u, 0xFF808080u}) {
        // Each seed is read to Hct and solved back from its own hue, chroma and tone; the solved
        // chroma must stay within 0.5 of the seed's.
        const Hct seed = Hct::fromColor(QColor::fromRgba(rgb));
        const Hct solved = Hct::from(seed.hue(), seed.chroma(), seed.tone());
        EXPECT_NEAR(solved.chroma(), seed.chroma(), 0.5) << QColor::fromRgba(rgb).name().toStdString();
    }
}

TEST(Hct, OutOfGamutChromaIsReducedToTheGamutEdge)
{
    // Chroma 200 at hue 142 and tone 50 are not all met together, so tone and hue are held tight
    // while the chroma found must come out below the request.
    const Hct result = Hct::from(142.0, 200.0, 50.0);
    EXPECT_NEAR(result.tone(), 50.0, 0.5);
    EXPECT_LT(hueDistance(result.hue(), 142.0), 2.0);
    EXPECT_LT(result.chroma(), 200.0);
    // At the edge of the gamut one channel is at its limit.
    const QColor c = result.toColor();
    // One channel at most 1 or at least 254 allows one rounding step away from 0 or 255.
    const int lowest = std::min({c.red(), c.green(), c.blue()});
    const int highest = std::max({c.red(), c.green(), c.blue()});
    EXPECT_TRUE(lowest <= 1 || highest >= 254) << c.name().toStdString();
    // And a chroma a little above the one found no longer fits at that hue and tone.
    const Hct more = Hct::from(142.0, result.chroma() + 5.0, 50.0);
    EXPECT_LT(more.chroma(), result.chroma() + 1.5);
}

// Near white, CAM16's neutral lies outside sRGB and some hues have no colour
// at all; the solver must then still give the nearest colour of the tone, not
// a plain grey.
TEST(Hct, NearWhiteGivesTheNearestColourOfTheTone)
{
    // Chroma 4 at tone 99 for five hues.
    for (double hue : {26.0, 146.0, 254.0, 299.0, 328.0}) {
        const double chroma = 4.0;
        const Hct result = Hct::from(hue, chroma, 99.0);
        EXPECT_NEAR(result.tone(), 99.0, 0.5) << hue;
        // The grey with all channels at 252 is the plain-grey baseline; the solved colour must lie
        // at least as close to the requested (hue, 4) point in the chroma plane, with 1e-9 letting
        // a tie pass.
        const Hct grey = Hct::fromColor(QColor(252, 252, 252));
        EXPECT_LE(chromaPlaneDistance(result.hue(), result.chroma(), hue, chroma),
                  chromaPlaneDistance(grey.hue(), grey.chroma(), hue, chroma) + 1e-9)
            << hue << " gave " << result.toColor().name().toStdString();
    }
}

TEST(Hct, RoundTripThroughHctKeepsTheColour)
{
    std::vector<QColor> colours;
    // Channels 0, 51, ..., 255 give 6 values each, so 216 grid colours, joined by seven picked
    // colours such as near-black, near-white and nearly equal channels.
    for (int r = 0; r <= 255; r += 51)
        for (int g = 0; g <= 255; g += 51)
            for (int b = 0; b <= 255; b += 51)
                colours.emplace_back(r, g, b);
    for (QRgb rgb :
         {0xFF6750A4u, 0xFF2196F3u, 0xFF01020Au, 0xFFFEFEFDu, 0xFF7F7F80u, 0xFFFFFF00u, 0xFF00FFFFu})
        colours.push_back(QColor::fromRgba(rgb));
    // Each colour goes to Hct and back through the solver; the result may differ by at most one
    // step in any channel.
    for (const QColor &colour : colours) {
        const Hct hct = Hct::fromColor(colour);
        const QColor back = Hct::from(hct.hue(), hct.chroma(), hct.tone()).toColor();
        EXPECT_LE(channelDistance(back, colour), 1)
            << colour.name().toStdString() << " -> " << back.name().toStdString();
    }
}

// Schemes whose colours are known from Material 3's own generation: its
// baseline scheme from #6750A4, and the primaries of two other seeds.
TEST(ColorScheme, ReproducesKnownMaterialSchemes)
{
    // One expected colour for one role of the scheme built from a seed; role picks the field so a
    // single loop serves every role.
    struct Case
    {
        const char *label;
        QRgb seed;
        bool dark;
        std::function<QColor(const ColorScheme &)> role;
        QRgb expected;
    };
    const std::vector<Case> cases = {
        {"baseline primary", 0xFF6750A4, false, [](const ColorScheme &s) { return s.primary; }, 0xFF6750A4},
        {"baseline primaryContainer", 0xFF6750A4, false,
         [](const ColorScheme &s) { return s.primaryContainer; }, 0xFFEADDFF},
        {"baseline onPrimaryContainer", 0xFF6750A4, false,
         [](const ColorScheme &s) { return s.onPrimaryContainer; }, 0xFF21005D},
        {"baseline secondary", 0xFF6750A4, false, [](const ColorScheme &s) { return s.secondary; },
         0xFF625B71},
        {"baseline tertiary", 0xFF6750A4, false, [](const ColorScheme &s) { return s.tertiary; }, 0xFF7E5260},
        {"baseline tertiaryContainer", 0xFF6750A4, false,
         [](const ColorScheme &s) { return s.tertiaryContainer; }, 0xFFFFD9E3},
        {"baseline surface", 0xFF6750A4, false, [](const ColorScheme &s) { return s.surface; }, 0xFFFFFBFF},
        {"baseline onSurface", 0xFF6750A4, false, [](const ColorScheme &s) { return s.onSurface; },
         0xFF1C1B1E},
        {"baseline dark primary", 0xFF6750A4, true, [](const ColorScheme &s) { return s.primary; },
         0xFFD0BCFF},
        {"baseline dark onPrimary", 0xFF6750A4, true, [](const ColorScheme &s) { return s.onPrimary; },
         0xFF381E72},
        {"baseline dark primaryContainer", 0xFF6750A4, true,
         [](const ColorScheme &s) { return s.primaryContainer; }, 0xFF4F378B},
        {"blue light primary", 0xFF0000FF, false, [](const ColorScheme &s) { return s.primary; }, 0xFF343DFF},
        {"blue dark primary", 0xFF0000FF, true, [](const ColorScheme &s) { return s.primary; }, 0xFFBEC2FF},
        {"material blue primary", 0xFF2196F3, false, [](const ColorScheme &s) { return s.primary; },
         0xFF0061A4},
        {"light error", 0xFF6750A4, false, [](const ColorScheme &s) { return s.error; }, 0xFFBA1A1A},
        {"light onErrorContainer", 0xFF6750A4, false, [](const ColorScheme &s) { return s.onErrorContainer; },
         0xFF410002},
    };
    for (const Case &c : cases) {
        // Each case builds its own scheme from the seed and the light or dark flag, then allows
        // one channel step of difference from the expected colour.
        const QColor got = c.role(ColorScheme::fromSeed(QColor::fromRgba(c.seed), c.dark));
        EXPECT_LE(channelDistance(got, QColor::fromRgba(c.expected)), 1)
            << c.label << ": got " << got.name().toStdString() << ", expected "
            << QColor::fromRgba(c.expected).name().toStdString();
    }
}

// Every role at its palette and tone; a role taken from the wrong palette or
// tone shows as a wrong tone or a wrong hue.
TEST(ColorScheme, RolesTakeTheirPaletteAndTone)
{
    // Order matters: Primary, Secondary, Tertiary and Error index the hues array below, and the
    // check palette <= Error relies on them coming first.
    enum Palette { Primary, Secondary, Tertiary, Error, Neutral, NeutralVariant };
    struct Role
    {
        const char *name;
        std::function<QColor(const ColorScheme &)> get;
        Palette palette;
        double lightTone, darkTone;
    };
    // Light and dark tone each role must have on its palette; shadow and scrim are tone 0 in both
    // modes, and onErrorContainer in dark mode sits at 80 rather than the 90 of the other
    // on-container roles.
    const std::vector<Role> roles = {
        {"primary", [](const ColorScheme &s) { return s.primary; }, Primary, 40, 80},
        {"onPrimary", [](const ColorScheme &s) { return s.onPrimary; }, Primary, 100, 20},
        {"primaryContainer", [](const ColorScheme &s) { return s.primaryContainer; }, Primary, 90, 30},
        {"onPrimaryContainer", [](const ColorScheme &s) { return s.onPrimaryContainer; }, Primary, 10, 90},
        {"secondary", [](const ColorScheme &s) { return s.secondary; }, Secondary, 40, 80},
        {"onSecondary", [](const ColorScheme &s) { return s.onSecondary; }, Secondary, 100, 20},
        {"secondaryContainer", [](const ColorScheme &s) { return s.secondaryContainer; }, Secondary, 90, 30},
        {"onSecondaryContainer", [](const ColorScheme &s) { return s.onSecondaryContainer; }, Secondary, 10,
         90},
        {"tertiary", [](const ColorScheme &s) { return s.tertiary; }, Tertiary, 40, 80},
        {"onTertiary", [](const ColorScheme &s) { return s.onTertiary; }, Tertiary, 100, 20},
        {"tertiaryContainer", [](const ColorScheme &s) { return s.tertiaryContainer; }, Tertiary, 90, 30},
        {"onTertiaryContainer", [](const ColorScheme &s) { return s.onTertiaryContainer; }, Tertiary, 10, 90},
        {"error", [](const ColorScheme &s) { return s.error; }, Error, 40, 80},
        {"onError", [](const ColorScheme &s) { return s.onError; }, Error, 100, 20},
        {"errorContainer", [](const ColorScheme &s) { return s.errorContainer; }, Error, 90, 30},
        {"onErrorContainer", [](const ColorScheme &s) { return s.onErrorContainer; }, Error, 10, 80},
        {"background", [](const ColorScheme &s) { return s.background; }, Neutral, 99, 10},
        {"onBackground", [](const ColorScheme &s) { return s.onBackground; }, Neutral, 10, 90},
        {"surface", [](const ColorScheme &s) { return s.surface; }, Neutral, 99, 10},
        {"onSurface", [](const ColorScheme &s) { return s.onSurface; }, Neutral, 10, 90},
        {"surfaceVariant", [](const ColorScheme &s) { return s.surfaceVariant; }, NeutralVariant, 90, 30},
        {"onSurfaceVariant", [](const ColorScheme &s) { return s.onSurfaceVariant; }, NeutralVariant, 30, 80},
        {"outline", [](const ColorScheme &s) { return s.outline; }, NeutralVariant, 50, 60},
        {"outlineVariant", [](const ColorScheme &s) { return s.outlineVariant; }, NeutralVariant, 80, 30},
        {"shadow", [](const ColorScheme &s) { return s.shadow; }, Neutral, 0, 0},
        {"scrim", [](const ColorScheme &s) { return s.scrim; }, Neutral, 0, 0},
        {"inverseSurface", [](const ColorScheme &s) { return s.inverseSurface; }, Neutral, 20, 90},
        {"onInverseSurface", [](const ColorScheme &s) { return s.onInverseSurface; }, Neutral, 95, 20},
        {"inversePrimary", [](const ColorScheme &s) { return s.inversePrimary; }, Primary, 80, 40},
        {"surfaceTint", [](const ColorScheme &s) { return s.surfaceTint; }, Primary, 40, 80},
    };
    for (QRgb seed : {0xFF2196F3u, 0xFF4CAF50u, 0xFFF44336u, 0xFF9C27B0u}) {
        const Hct seedHct = Hct::fromColor(QColor::fromRgba(seed));
        // The palettes' hue and chroma, as the seed generation defines them.
        const double hues[] = {seedHct.hue(), seedHct.hue(), std::fmod(seedHct.hue() + 60.0, 360.0), 25.0};
        for (bool dark : {false, true}) {
            const ColorScheme scheme = ColorScheme::fromSeed(QColor::fromRgba(seed), dark);
            EXPECT_EQ(scheme.dark, dark);
            for (const Role &role : roles) {
                SCOPED_TRACE(testing::Message() << QColor::fromRgba(seed).name().toStdString()
                                                << (dark ? " dark " : " light ") << role.name);
                const QColor colour = role.get(scheme);
                const Hct hct = Hct::fromColor(colour);
                // Tone must match the table within half a unit in the chosen mode.
                EXPECT_NEAR(hct.tone(), dark ? role.darkTone : role.lightTone, 0.5);
                // Hue is checked only for the four coloured palettes and only when the colour
                // keeps chroma 12 or more; tone 0 and 100 come out as black and white, whose hue
                // tells nothing.
                if (role.palette <= Error && hct.chroma() >= 12.0) {
                    EXPECT_LT(hueDistance(hct.hue(), hues[role.palette]), 3.0) << hct.hue();
                }
                if (role.palette == Neutral || role.palette == NeutralVariant) {
                    EXPECT_LT(hct.chroma(), role.palette == Neutral ? 6.0 : 10.0); // tinted, not coloured
                }
            }
        }
    }
}

TEST(ColorScheme, PaletteChromaFollowsTheVariant)
{
    const QColor seed = QColor::fromRgba(0xFFF44336); // chroma about 87
    // Without a variant argument the primary palette keeps the seed's own chroma, while the other
    // palettes get fixed chromas and error a fixed hue and chroma.
    const ColorScheme core = ColorScheme::fromSeed(seed, false);
    EXPECT_NEAR(core.primaryPalette.chroma(), Hct::fromColor(seed).chroma(), 1e-9);
    EXPECT_EQ(core.secondaryPalette.chroma(), 16.0);
    EXPECT_EQ(core.tertiaryPalette.chroma(), 24.0);
    EXPECT_EQ(core.neutralPalette.chroma(), 4.0);
    EXPECT_EQ(core.neutralVariantPalette.chroma(), 8.0);
    EXPECT_EQ(core.errorPalette.hue(), 25.0);
    EXPECT_EQ(core.errorPalette.chroma(), 84.0);
    // A grey seed still gets a coloured primary.
    EXPECT_EQ(ColorScheme::fromSeed(QColor(128, 128, 128), false).primaryPalette.chroma(), 48.0);

    // With TonalSpot the primary palette's chroma is 36 and the neutral's 6, so this seed's
    // primary comes out less colourful than under the default, whose primary palette keeps the
    // seed's chroma of about 87.
    const ColorScheme spot = ColorScheme::fromSeed(seed, false, SeedVariant::TonalSpot);
    EXPECT_EQ(spot.primaryPalette.chroma(), 36.0);
    EXPECT_EQ(spot.neutralPalette.chroma(), 6.0);
    EXPECT_LT(Hct::fromColor(spot.primary).chroma(), Hct::fromColor(core.primary).chroma());
}

TEST(ColorScheme, LightAndDarkMirrorEachOther)
{
    for (QRgb seed : {0xFF2196F3u, 0xFF4CAF50u, 0xFFF44336u, 0xFF9C27B0u}) {
        // In the role table inversePrimary is tone 80 in light mode and primary tone 80 in dark
        // mode, on the same primary palette, so the two are compared for exact equality; tone 40
        // gives the reverse pair.
        const ColorScheme light = ColorScheme::fromSeed(QColor::fromRgba(seed), false);
        const ColorScheme dark = ColorScheme::fromSeed(QColor::fromRgba(seed), true);
        // lightnessF is Qt's HSL lightness: light mode's primary and onBackground must be darker,
        // and its background lighter, than dark mode's.
        EXPECT_LT(light.primary.lightnessF(), dark.primary.lightnessF());
        EXPECT_GT(light.background.lightnessF(), dark.background.lightnessF());
        EXPECT_LT(light.onBackground.lightnessF(), dark.onBackground.lightnessF());
        // Each scheme's inverse primary is the other's primary.
        EXPECT_EQ(light.inversePrimary, dark.primary);
        EXPECT_EQ(dark.inversePrimary, light.primary);
    }
}
