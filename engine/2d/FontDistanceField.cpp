/*
 * Turns glyph coverage into signed distances by running one transform on the coverage and one on
 * its inverse. makeDistanceMap pads the bitmap, computegradient finds the edge direction at grey
 * pixels, and edtaa3 seeds distances there and sweeps them across the rows until nothing changes.
 * Each pixel's distx and disty hold the vector from its nearest known edge pixel, which distaa3
 * turns into a distance. The gradients must be computed before edtaa3 runs, because its edge
 * distances read them.
 */
#include "2d/FontDistanceField.h"

#include <algorithm>
#include <cmath>

#include "2d/FontFreeType.h"

namespace gx {

namespace {

constexpr double kFar = 1000000.0;  // the distance of a pixel that no edge has reached yet
constexpr double kEpsilon = 1e-3;   // smallest improvement that counts as a change
constexpr double kSqrt2 = 1.4142136;

// One sweep step of the transform: pixel i tries the edge that neighbour c points to, one step
// further away.
struct Sweep {
  const double* img;
  const double* gx;
  const double* gy;
  int w;
  short* distx;
  short* disty;
  double* dist;
  bool changed = false;

  void test(int i, int c, int stepX, int stepY) {
    const int cdistx = distx[c];
    const int cdisty = disty[c];
    const int newdistx = cdistx + stepX;
    const int newdisty = cdisty + stepY;
    const double newdist = distaa3(img, gx, gy, w, c, cdistx, cdisty, newdistx, newdisty);
    // Demanding a minimum gain keeps rounding noise from counting as a change and prolonging the
    // sweeps.
    if (newdist < dist[i] - kEpsilon) {
      distx[i] = static_cast<short>(newdistx);
      disty[i] = static_cast<short>(newdisty);
      dist[i] = newdist;
      changed = true;
    }
  }
};

// Forward pass over row y: from above and the left, then from the right.
void sweepForwardRow(Sweep& s, int y) {
  const int w = s.w;
  int i = y * w;
  if (s.dist[i] > 0) {
    s.test(i, i - w, 0, 1);
    s.test(i, i - w + 1, -1, 1);
  }
  ++i;
  for (int x = 1; x < w - 1; ++x, ++i) {
    if (s.dist[i] <= 0) continue;
    s.test(i, i - 1, 1, 0);
    s.test(i, i - w - 1, 1, 1);
    s.test(i, i - w, 0, 1);
    s.test(i, i - w + 1, -1, 1);
  }
  if (s.dist[i] > 0) {
    s.test(i, i - 1, 1, 0);
    s.test(i, i - w - 1, 1, 1);
    s.test(i, i - w, 0, 1);
  }
  i = y * w + w - 2;
  for (int x = w - 2; x >= 0; --x, --i) {
    if (s.dist[i] > 0) s.test(i, i + 1, -1, 0);
  }
}

// Backward pass over row y: from below and the right, then from the left.
void sweepBackwardRow(Sweep& s, int y) {
  const int w = s.w;
  int i = y * w + w - 1;
  if (s.dist[i] > 0) {
    s.test(i, i + w, 0, -1);
    s.test(i, i + w - 1, 1, -1);
  }
  --i;
  for (int x = w - 2; x > 0; --x, --i) {
    if (s.dist[i] <= 0) continue;
    s.test(i, i + 1, -1, 0);
    s.test(i, i + w + 1, -1, -1);
    s.test(i, i + w, 0, -1);
    s.test(i, i + w - 1, 1, -1);
  }
  if (s.dist[i] > 0) {
    s.test(i, i + 1, -1, 0);
    s.test(i, i + w + 1, -1, -1);
    s.test(i, i + w, 0, -1);
  }
  i = y * w + 1;
  for (int x = 1; x < w; ++x, ++i) {
    if (s.dist[i] > 0) s.test(i, i - 1, 1, 0);
  }
}

}  // namespace

void computegradient(const double* img, int w, int h, double* gx, double* gy) {
  for (int i = 1; i < h - 1; ++i) {
    for (int j = 1; j < w - 1; ++j) {
      const int k = i * w + j;
      // Other pixels keep what the arrays held, so makeDistanceMap passes them zero-filled.
      if (!(img[k] > 0.0 && img[k] < 1.0)) continue;
      gx[k] = -img[k - w - 1] - kSqrt2 * img[k - 1] - img[k + w - 1] + img[k - w + 1] + kSqrt2 * img[k + 1] +
              img[k + w + 1];
      gy[k] = -img[k - w - 1] - kSqrt2 * img[k - w] - img[k - w + 1] + img[k + w - 1] + kSqrt2 * img[k + w] +
              img[k + w + 1];
      const double length = gx[k] * gx[k] + gy[k] * gy[k];
      if (length > 0.0) {
        const double root = std::sqrt(length);
        gx[k] /= root;
        gy[k] /= root;
      }
    }
  }
}

// Distance from the pixel's centre to a straight edge that covers the share a of it: positive
// below half coverage, negative above. An upright edge with a = 0.25 gives 0.25.
double edgedf(double gx, double gy, double a) {
  if (gx == 0 || gy == 0) return 0.5 - a;
  const double length = std::sqrt(gx * gx + gy * gy);
  if (length > 0) {
    gx /= length;
    gy /= length;
  }
  gx = std::fabs(gx);
  gy = std::fabs(gy);
  const double g1 = std::max(gx, gy);
  const double g2 = std::min(gx, gy);
  // The covered share at which the edge stops cutting off a mere corner triangle. On a diagonal,
  // g1 and g2 are 0.707 and a1 is 0.5, so a = 0.125 gives 0.707 - 0.354 = 0.354.
  const double a1 = 0.5 * g2 / g1;
  if (a < a1) return 0.5 * (g1 + g2) - std::sqrt(2.0 * g1 * g2 * a);
  if (a < 1.0 - a1) return (0.5 - a) * g1;
  return -0.5 * (g1 + g2) + std::sqrt(2.0 * g1 * g2 * (1.0 - a));
}

double distaa3(const double* img, const double* gximg, const double* gyimg, int w, int c, int xc, int yc,
               int xi, int yi) {
  // Walks back from c along its vector: with w = 10, c = 25 and the vector (2, 1), the edge pixel
  // is 25 - 2 - 10 = 13.
  const int closest = c - xc - yc * w;
  const double a = std::clamp(img[closest], 0.0, 1.0);
  if (a == 0.0) return kFar;
  const double dx = xi;
  const double dy = yi;
  const double di = std::sqrt(dx * dx + dy * dy);
  // Away from the edge pixel, the direction to it stands in for its gradient.
  const double df = di == 0 ? edgedf(gximg[closest], gyimg[closest], a) : edgedf(dx, dy, a);
  return di + df;
}

void edtaa3(const double* img, const double* gx, const double* gy, int w, int h, short* distx, short* disty,
            double* dist) {
  for (int i = 0; i < w * h; ++i) {
    distx[i] = 0;
    disty[i] = 0;
    if (img[i] <= 0.0) {
      dist[i] = kFar;
    } else if (img[i] < 1.0) {
      dist[i] = edgedf(gx[i], gy[i], img[i]);
    } else {
      dist[i] = 0.0;
    }
  }
  Sweep sweep{img, gx, gy, w, distx, disty, dist};
  // Each accepted change lowers a distance by more than kEpsilon, so the loop comes to an end.
  do {
    sweep.changed = false;
    for (int y = 1; y < h; ++y) sweepForwardRow(sweep, y);
    for (int y = h - 2; y >= 0; --y) sweepBackwardRow(sweep, y);
  } while (sweep.changed);
}

std::vector<unsigned char> makeDistanceMap(const unsigned char* img, long width, long height) {
  const int spread = FontFreeType::DistanceMapSpread;
  width = std::max(width, 0L);
  height = std::max(height, 0L);
  const int w = static_cast<int>(width) + 2 * spread;
  const int h = static_cast<int>(height) + 2 * spread;
  const size_t pixels = static_cast<size_t>(w) * static_cast<size_t>(h);

  std::vector<double> data(pixels, 0.0);
  std::vector<double> gx(pixels, 0.0);
  std::vector<double> gy(pixels, 0.0);
  std::vector<short> distx(pixels, 0);
  std::vector<short> disty(pixels, 0);
  std::vector<double> outside(pixels, 0.0);
  std::vector<double> inside(pixels, 0.0);

  // The glyph goes three columns in, at the top: the six spare rows lie below it.
  for (long y = 0; img != nullptr && y < height; ++y) {
    for (long x = 0; x < width; ++x) {
      data[static_cast<size_t>(y * w + spread + x)] = img[y * width + x] / 255.0;
    }
  }

  computegradient(data.data(), w, h, gx.data(), gy.data());
  edtaa3(data.data(), gx.data(), gy.data(), w, h, distx.data(), disty.data(), outside.data());
  // Without this, grey pixels would count twice. For an upright edge at coverage 0.75, outside is
  // -0.25, raised to 0, and inside is 0.25, so the byte is 128 + 4 = 132.
  for (double& d : outside) d = std::max(d, 0.0);

  for (double& v : data) v = 1.0 - v;
  // Inversion leaves the same pixels grey, so this overwrites every gradient of the first pass.
  computegradient(data.data(), w, h, gx.data(), gy.data());
  edtaa3(data.data(), gx.data(), gy.data(), w, h, distx.data(), disty.data(), inside.data());
  for (double& d : inside) d = std::max(d, 0.0);

  std::vector<unsigned char> out(pixels);
  for (size_t i = 0; i < pixels; ++i) {
    // An empty pixel beside a fully covered one is 1 - 0.5 = 0.5 outside and gets 120; the covered
    // one gets 136.
    const double value = 128.0 - 16.0 * (outside[i] - inside[i]);
    out[i] = static_cast<unsigned char>(value < 0 ? 0 : value > 255 ? 255 : static_cast<int>(value));
  }
  return out;
}

}  // namespace gx
