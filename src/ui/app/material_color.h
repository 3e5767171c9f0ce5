#pragma once

#include <QColor>

// Material 3 colour generation: the HCT colour space, tonal palettes and the
// colour scheme generated from one seed colour.
//
// HCT = hue and chroma of the CAM16 colour appearance model, under the sRGB
// viewing conditions Material uses (D65 white, adapting luminance of a mid-grey
// at 200 lux, L* 50 background, average surround, no discounting), and tone =
// CIE L*. Tone alone decides contrast, which is why schemes pick their roles by
// tone from a few palettes of fixed hue and chroma.

// The CAM16 correlates of an sRGB colour; exposed for tests and for callers that
// need lightness J next to hue and chroma.
struct Cam16
{
    double hue = 0.0;    // degrees, [0, 360)
    double chroma = 0.0; // CAM16 C
    double j = 0.0;      // CAM16 lightness J

    static Cam16 fromColor(const QColor &color);
};

// A colour in hue, chroma and tone. from() solves for the sRGB colour of the
// wanted coordinates; when that chroma does not exist at that hue and tone in
// sRGB, chroma is reduced (hue and tone are kept) to the most that does.
class Hct
{
public:
    static Hct fromColor(const QColor &color);
    static Hct from(double hue, double chroma, double tone);

    double hue() const { return _hue; }
    double chroma() const { return _chroma; }
    double tone() const { return _tone; }
    QColor toColor() const { return QColor::fromRgb(_argb); }

private:
    explicit Hct(QRgb argb);

    QRgb _argb = 0;
    double _hue = 0.0;
    double _chroma = 0.0;
    double _tone = 0.0;
};

// CIE L* from relative luminance Y in [0, 100], and back.
double lstarFromY(double y);
double yFromLstar(double lstar);

// All tones of one hue and chroma: tone 0 is black, 100 white, and every tone
// in between keeps the hue and as much of the chroma as sRGB allows.
class TonalPalette
{
public:
    TonalPalette() = default;
    TonalPalette(double hue, double chroma);

    QColor tone(double tone) const;
    double hue() const { return _hue; }
    double chroma() const { return _chroma; }

private:
    double _hue = 0.0;
    double _chroma = 0.0;
};

// Which palettes a seed colour yields.
enum class SeedVariant {
    // The palettes of Material 3's first seed schemes (Flutter's
    // ColorScheme.fromSeed until the dynamic schemes replaced it): primary
    // keeps the seed's chroma but at least 48, neutral chroma 4. Paired with
    // the role tones below, this reproduces the published M3 baseline scheme
    // from its seed #6750A4.
    CorePalette,
    // The later "tonal spot" palettes: primary chroma 36, neutral 6. Calmer
    // primaries; offered so that screens can be compared, not used by the
    // program's themes.
    TonalSpot,
};

// A complete Material 3 colour scheme: the roles with their on-colours.
struct ColorScheme
{
    bool dark = false;

    QColor primary, onPrimary, primaryContainer, onPrimaryContainer;
    QColor secondary, onSecondary, secondaryContainer, onSecondaryContainer;
    QColor tertiary, onTertiary, tertiaryContainer, onTertiaryContainer;
    QColor error, onError, errorContainer, onErrorContainer;
    QColor background, onBackground;
    QColor surface, onSurface, surfaceVariant, onSurfaceVariant;
    QColor outline, outlineVariant;
    QColor shadow, scrim;
    QColor inverseSurface, onInverseSurface, inversePrimary;
    QColor surfaceTint;

    // The palettes the roles were taken from, for the odd tone a screen needs.
    TonalPalette primaryPalette, secondaryPalette, tertiaryPalette;
    TonalPalette neutralPalette, neutralVariantPalette, errorPalette;

    // The scheme generated from one seed colour, light or dark.
    static ColorScheme fromSeed(const QColor &seed, bool dark,
                                SeedVariant variant = SeedVariant::CorePalette);
};
