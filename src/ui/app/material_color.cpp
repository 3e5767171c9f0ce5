#include "app/material_color.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <numbers>

namespace {

using Vec3 = std::array<double, 3>;
using Mat3 = std::array<Vec3, 3>;

constexpr double kPi = std::numbers::pi;

Vec3 mul(const Mat3 &m, const Vec3 &v)
{
    return {m[0][0] * v[0] + m[0][1] * v[1] + m[0][2] * v[2],
            m[1][0] * v[0] + m[1][1] * v[1] + m[1][2] * v[2],
            m[2][0] * v[0] + m[2][1] * v[1] + m[2][2] * v[2]};
}

Mat3 inverse(const Mat3 &m)
{
    const double a = m[0][0], b = m[0][1], c = m[0][2];
    const double d = m[1][0], e = m[1][1], f = m[1][2];
    const double g = m[2][0], h = m[2][1], i = m[2][2];
    const double det = a * (e * i - f * h) - b * (d * i - f * g) + c * (d * h - e * g);
    return {Vec3{(e * i - f * h) / det, (c * h - b * i) / det, (b * f - c * e) / det},
            Vec3{(f * g - d * i) / det, (a * i - c * g) / det, (c * d - a * f) / det},
            Vec3{(d * h - e * g) / det, (b * g - a * h) / det, (a * e - b * d) / det}};
}

// Linear sRGB (0..100) to CIE XYZ (D65, Y 0..100), IEC 61966-2-1.
constexpr Mat3 kSrgbToXyz = {Vec3{0.4124564, 0.3575761, 0.1804375}, Vec3{0.2126729, 0.7151522, 0.0721750},
                             Vec3{0.0193339, 0.1191920, 0.9503041}};

// CAM16's cone space (Li et al. 2017, M16).
constexpr Mat3 kXyzToCam16Rgb = {Vec3{0.401288, 0.650173, -0.051461}, Vec3{-0.250268, 1.204414, 0.045854},
                                 Vec3{-0.002079, 0.048952, 0.953127}};

double signum(double x)
{
    return x < 0.0 ? -1.0 : (x > 0.0 ? 1.0 : 0.0);
}

double sanitizeDegrees(double degrees)
{
    degrees = std::fmod(degrees, 360.0);
    return degrees < 0.0 ? degrees + 360.0 : degrees;
}

double linearize(int channel)
{
    const double c = channel / 255.0;
    return 100.0 * (c <= 0.040449936 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4));
}

int delinearize(double linear)
{
    const double n = linear / 100.0;
    const double c = n <= 0.0031308 ? n * 12.92 : 1.055 * std::pow(n, 1.0 / 2.4) - 0.055;
    return std::clamp(static_cast<int>(std::lround(c * 255.0)), 0, 255);
}

QRgb argbFromLinear(const Vec3 &linear)
{
    return qRgb(delinearize(linear[0]), delinearize(linear[1]), delinearize(linear[2]));
}

Vec3 linearFromColor(const QColor &color)
{
    const QRgb rgb = color.rgb();
    return {linearize(qRed(rgb)), linearize(qGreen(rgb)), linearize(qBlue(rgb))};
}

// The viewing conditions every HCT colour is judged under, derived once from
// the CAM16 definitions.
struct ViewingConditions
{
    double n, aw, nbb, ncb, c, nc, fl, z;
    Vec3 rgbD;
    Mat3 cam16RgbToXyz;

    ViewingConditions()
    {
        const Vec3 white = mul(kSrgbToXyz, Vec3{100.0, 100.0, 100.0});
        const double adaptingLuminance = (200.0 / kPi) * yFromLstar(50.0) / 100.0;
        const double backgroundY = yFromLstar(50.0);
        const double f = 1.0; // average surround
        c = 0.69;
        nc = f;
        const double d =
            std::clamp(f * (1.0 - (1.0 / 3.6) * std::exp((-adaptingLuminance - 42.0) / 92.0)), 0.0, 1.0);
        const Vec3 rgbW = mul(kXyzToCam16Rgb, white);
        for (int i = 0; i < 3; ++i)
            rgbD[i] = d * (white[1] / rgbW[i]) + 1.0 - d;
        const double k = 1.0 / (5.0 * adaptingLuminance + 1.0);
        const double k4 = k * k * k * k;
        fl = k4 * adaptingLuminance + 0.1 * (1.0 - k4) * (1.0 - k4) * std::cbrt(5.0 * adaptingLuminance);
        n = backgroundY / white[1];
        z = 1.48 + std::sqrt(n);
        nbb = 0.725 / std::pow(n, 0.2);
        ncb = nbb;
        Vec3 rgbA;
        for (int i = 0; i < 3; ++i) {
            const double af = std::pow(fl * rgbD[i] * rgbW[i] / 100.0, 0.42);
            rgbA[i] = 400.0 * af / (af + 27.13);
        }
        aw = (2.0 * rgbA[0] + rgbA[1] + 0.05 * rgbA[2]) * nbb;
        cam16RgbToXyz = inverse(kXyzToCam16Rgb);
    }
};

const ViewingConditions &vc()
{
    static const ViewingConditions conditions;
    return conditions;
}

const Mat3 &xyzToSrgb()
{
    static const Mat3 m = inverse(kSrgbToXyz);
    return m;
}

Cam16 cam16FromXyz(const Vec3 &xyz)
{
    const ViewingConditions &v = vc();
    const Vec3 rgbC = mul(kXyzToCam16Rgb, xyz);
    Vec3 rgbA;
    for (int i = 0; i < 3; ++i) {
        const double rD = v.rgbD[i] * rgbC[i];
        const double af = std::pow(v.fl * std::abs(rD) / 100.0, 0.42);
        rgbA[i] = signum(rD) * 400.0 * af / (af + 27.13);
    }
    // The +0.1 offsets of the adapted responses and the -0.305 of the
    // achromatic response cancel, so both are left out here and in aw.
    const double a = (11.0 * rgbA[0] - 12.0 * rgbA[1] + rgbA[2]) / 11.0;
    const double b = (rgbA[0] + rgbA[1] - 2.0 * rgbA[2]) / 9.0;
    const double u = (20.0 * rgbA[0] + 20.0 * rgbA[1] + 21.0 * rgbA[2]) / 20.0;
    const double p2 = (40.0 * rgbA[0] + 20.0 * rgbA[1] + rgbA[2]) / 20.0;

    Cam16 result;
    result.hue = sanitizeDegrees(std::atan2(b, a) * 180.0 / kPi);
    const double achromatic = p2 * v.nbb;
    result.j = 100.0 * std::pow(std::max(achromatic, 0.0) / v.aw, v.c * v.z);
    const double eHue = 0.25 * (std::cos(result.hue * kPi / 180.0 + 2.0) + 3.8);
    const double p1 = 50000.0 / 13.0 * eHue * v.nc * v.ncb;
    const double t = p1 * std::hypot(a, b) / (u + 0.305);
    const double alpha = std::pow(1.64 - std::pow(0.29, v.n), 0.73) * std::pow(t, 0.9);
    result.chroma = alpha * std::sqrt(result.j / 100.0);
    return result;
}

// CAM16 (J, C, h) to XYZ. False when the correlates describe no possible
// stimulus (an adapted response beyond its 400 ceiling).
bool xyzFromCam16(double j, double chroma, double hue, Vec3 &xyz)
{
    const ViewingConditions &v = vc();
    const double alpha = (chroma == 0.0 || j == 0.0) ? 0.0 : chroma / std::sqrt(j / 100.0);
    const double t = std::pow(alpha / std::pow(1.64 - std::pow(0.29, v.n), 0.73), 1.0 / 0.9);
    const double hRad = hue * kPi / 180.0;
    const double eHue = 0.25 * (std::cos(hRad + 2.0) + 3.8);
    const double achromatic = v.aw * std::pow(j / 100.0, 1.0 / v.c / v.z);
    const double p1 = eHue * (50000.0 / 13.0) * v.nc * v.ncb;
    const double p2 = achromatic / v.nbb;
    const double hSin = std::sin(hRad);
    const double hCos = std::cos(hRad);
    const double denominator = 23.0 * p1 + 11.0 * t * hCos + 108.0 * t * hSin;
    if (denominator <= 0.0 && t > 0.0)
        return false;
    const double gamma = t == 0.0 ? 0.0 : 23.0 * (p2 + 0.305) * t / denominator;
    const double a = gamma * hCos;
    const double b = gamma * hSin;
    const Vec3 rgbA = {(460.0 * p2 + 451.0 * a + 288.0 * b) / 1403.0,
                       (460.0 * p2 - 891.0 * a - 261.0 * b) / 1403.0,
                       (460.0 * p2 - 220.0 * a - 6300.0 * b) / 1403.0};
    Vec3 rgbF;
    for (int i = 0; i < 3; ++i) {
        const double magnitude = std::abs(rgbA[i]);
        if (magnitude >= 400.0)
            return false;
        const double base = 27.13 * magnitude / (400.0 - magnitude);
        const double rgbC = signum(rgbA[i]) * (100.0 / v.fl) * std::pow(base, 1.0 / 0.42);
        rgbF[i] = rgbC / v.rgbD[i];
    }
    xyz = mul(v.cam16RgbToXyz, rgbF);
    return std::isfinite(xyz[0]) && std::isfinite(xyz[1]) && std::isfinite(xyz[2]);
}

// Linear sRGB of hue and chroma at luminance y, found by bisection on J: at a
// fixed hue and chroma, luminance rises with J. False when that chroma lies
// outside sRGB there.
bool linearAtLuminance(double hue, double chroma, double y, Vec3 &linear)
{
    auto luminanceAt = [&](double j, Vec3 &xyz) { return xyzFromCam16(j, chroma, hue, xyz) ? xyz[1] : -1.0; };

    Vec3 xyz;
    double low = 0.0;
    double high = 100.0;
    while (luminanceAt(high, xyz) < y) {
        high *= 2.0;
        if (high > 1000.0)
            return false;
    }
    for (int i = 0; i < 36; ++i) {
        const double mid = 0.5 * (low + high);
        // Too little J for the chroma gives no stimulus at all; that, like a
        // dim stimulus, means J must rise.
        if (luminanceAt(mid, xyz) < y)
            low = mid;
        else
            high = mid;
    }
    if (!xyzFromCam16(high, chroma, hue, xyz))
        return false;
    linear = mul(xyzToSrgb(), xyz);
    constexpr double kSlack = 1e-6;
    for (double c : linear) {
        if (c < -kSlack || c > 100.0 + kSlack)
            return false;
    }
    for (double &c : linear)
        c = std::clamp(c, 0.0, 100.0);
    return true;
}

// The colour of luminance y nearest to (hue, chroma) in CAM16's chroma plane,
// for when no colour of that luminance has the hue at any chroma that fits.
// The slice of the sRGB cube at y is convex, so the nearest point lies on its
// outline, which is walked face by face.
Vec3 nearestOnSlice(double hue, double chroma, double y)
{
    const Vec3 weights = kSrgbToXyz[1];
    const double hRad = hue * kPi / 180.0;
    const double targetA = chroma * std::cos(hRad);
    const double targetB = chroma * std::sin(hRad);
    Vec3 best = {y, y, y};
    double bestDistance = std::numeric_limits<double>::infinity();
    constexpr int kSamples = 256;
    for (int fixed = 0; fixed < 3; ++fixed) {
        const int walked = (fixed + 1) % 3;
        const int solved = (fixed + 2) % 3;
        for (double face : {0.0, 100.0}) {
            for (int i = 0; i <= kSamples; ++i) {
                Vec3 point;
                point[fixed] = face;
                point[walked] = 100.0 * i / kSamples;
                point[solved] =
                    (y - face * weights[fixed] - point[walked] * weights[walked]) / weights[solved];
                if (point[solved] < 0.0 || point[solved] > 100.0)
                    continue;
                const Cam16 cam = cam16FromXyz(mul(kSrgbToXyz, point));
                const double pointRad = cam.hue * kPi / 180.0;
                const double distance = std::hypot(cam.chroma * std::cos(pointRad) - targetA,
                                                   cam.chroma * std::sin(pointRad) - targetB);
                if (distance < bestDistance) {
                    bestDistance = distance;
                    best = point;
                }
            }
        }
    }
    return best;
}

QRgb solve(double hue, double chroma, double tone)
{
    if (tone <= 0.0001)
        return qRgb(0, 0, 0);
    if (tone >= 99.9999)
        return qRgb(255, 255, 255);
    const double y = yFromLstar(tone);
    const Vec3 grey = {y, y, y};
    if (chroma < 0.0001)
        return argbFromLinear(grey);
    hue = sanitizeDegrees(hue);

    Vec3 linear;
    if (linearAtLuminance(hue, chroma, y, linear))
        return argbFromLinear(linear);

    // Out of gamut: keep the hue and bisect for the largest chroma that
    // fits, as long as the neutral of this tone fits. CAM16's neutral is not
    // sRGB's grey (white itself has chroma 2.9 under these conditions), and
    // near white it falls outside sRGB; there the nearest colour of the tone
    // is taken instead, hue and all.
    if (!linearAtLuminance(hue, 0.0, y, linear))
        return argbFromLinear(nearestOnSlice(hue, chroma, y));
    Vec3 best = linear;
    double low = 0.0;
    double high = chroma;
    for (int i = 0; i < 18; ++i) {
        const double mid = 0.5 * (low + high);
        if (linearAtLuminance(hue, mid, y, linear)) {
            low = mid;
            best = linear;
        } else {
            high = mid;
        }
    }
    return argbFromLinear(best);
}

} // namespace

double yFromLstar(double lstar)
{
    constexpr double kappa = 24389.0 / 27.0;
    if (lstar > 8.0) {
        const double f = (lstar + 16.0) / 116.0;
        return 100.0 * f * f * f;
    }
    return 100.0 * lstar / kappa;
}

double lstarFromY(double y)
{
    constexpr double epsilon = 216.0 / 24389.0;
    constexpr double kappa = 24389.0 / 27.0;
    const double ratio = y / 100.0;
    return ratio <= epsilon ? kappa * ratio : 116.0 * std::cbrt(ratio) - 16.0;
}

Cam16 Cam16::fromColor(const QColor &color)
{
    return cam16FromXyz(mul(kSrgbToXyz, linearFromColor(color)));
}

Hct::Hct(QRgb argb) : _argb(argb)
{
    const Vec3 xyz = mul(kSrgbToXyz, linearFromColor(QColor::fromRgb(argb)));
    const Cam16 cam = cam16FromXyz(xyz);
    _hue = cam.hue;
    _chroma = cam.chroma;
    _tone = lstarFromY(xyz[1]);
}

Hct Hct::fromColor(const QColor &color)
{
    return Hct(color.rgb());
}

Hct Hct::from(double hue, double chroma, double tone)
{
    return Hct(solve(hue, chroma, tone));
}

TonalPalette::TonalPalette(double hue, double chroma) : _hue(sanitizeDegrees(hue)), _chroma(chroma) {}

QColor TonalPalette::tone(double tone) const
{
    return QColor::fromRgb(solve(_hue, _chroma, tone));
}

ColorScheme ColorScheme::fromSeed(const QColor &seed, bool dark, SeedVariant variant)
{
    const Hct hct = Hct::fromColor(seed);
    const double hue = hct.hue();

    ColorScheme s;
    s.dark = dark;
    if (variant == SeedVariant::CorePalette) {
        s.primaryPalette = TonalPalette(hue, std::max(48.0, hct.chroma()));
        s.neutralPalette = TonalPalette(hue, 4.0);
    } else {
        s.primaryPalette = TonalPalette(hue, 36.0);
        s.neutralPalette = TonalPalette(hue, 6.0);
    }
    s.secondaryPalette = TonalPalette(hue, 16.0);
    s.tertiaryPalette = TonalPalette(hue + 60.0, 24.0);
    s.neutralVariantPalette = TonalPalette(hue, 8.0);
    s.errorPalette = TonalPalette(25.0, 84.0);

    const TonalPalette &p = s.primaryPalette;
    const TonalPalette &sp = s.secondaryPalette;
    const TonalPalette &t = s.tertiaryPalette;
    const TonalPalette &e = s.errorPalette;
    const TonalPalette &n = s.neutralPalette;
    const TonalPalette &nv = s.neutralVariantPalette;

    // Accent roles: light schemes put the colour at tone 40 on white text and
    // its container at 90; dark schemes mirror that around the middle.
    const double accent = dark ? 80 : 40;
    const double onAccent = dark ? 20 : 100;
    const double container = dark ? 30 : 90;
    const double onContainer = dark ? 90 : 10;

    s.primary = p.tone(accent);
    s.onPrimary = p.tone(onAccent);
    s.primaryContainer = p.tone(container);
    s.onPrimaryContainer = p.tone(onContainer);
    s.secondary = sp.tone(accent);
    s.onSecondary = sp.tone(onAccent);
    s.secondaryContainer = sp.tone(container);
    s.onSecondaryContainer = sp.tone(onContainer);
    s.tertiary = t.tone(accent);
    s.onTertiary = t.tone(onAccent);
    s.tertiaryContainer = t.tone(container);
    s.onTertiaryContainer = t.tone(onContainer);
    s.error = e.tone(accent);
    s.onError = e.tone(onAccent);
    s.errorContainer = e.tone(container);
    // The first seed schemes wrote the dark error container's text at tone 80,
    // the same as the error colour, unlike the other containers (90).
    s.onErrorContainer = e.tone(dark ? 80 : 10);

    s.background = n.tone(dark ? 10 : 99);
    s.onBackground = n.tone(dark ? 90 : 10);
    s.surface = s.background;
    s.onSurface = s.onBackground;
    s.surfaceVariant = nv.tone(dark ? 30 : 90);
    s.onSurfaceVariant = nv.tone(dark ? 80 : 30);
    s.outline = nv.tone(dark ? 60 : 50);
    s.outlineVariant = nv.tone(dark ? 30 : 80);
    s.shadow = n.tone(0);
    s.scrim = n.tone(0);
    s.inverseSurface = n.tone(dark ? 90 : 20);
    s.onInverseSurface = n.tone(dark ? 20 : 95);
    s.inversePrimary = p.tone(dark ? 40 : 80);
    s.surfaceTint = s.primary;
    return s;
}
