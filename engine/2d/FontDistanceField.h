// Distance maps for distance-field labels: instead of coverage, each byte of a glyph's map
// holds the signed distance to the glyph's edge (128 on the edge, 16 levels per pixel, rising
// inside), so the glyph can be scaled, outlined and made to glow smoothly by the shader. The
// distances come from the anti-aliased Euclidean distance transform edtaa3, which reads the
// grey levels of edge pixels to place the edge with sub-pixel accuracy.
#pragma once

#include <vector>

namespace gx {

// The distance map of an 8-bit coverage bitmap of width x height pixels: (width + 6) x
// (height + 6) bytes, the glyph three columns in from the left and starting at the top row.
// Sizes of 0 or below give a map of the border alone.
std::vector<unsigned char> makeDistanceMap(const unsigned char* img, long width, long height);

// The transform's steps, kept under their published names.
void computegradient(const double* img, int w, int h, double* gx, double* gy);
double edgedf(double gx, double gy, double a);
double distaa3(const double* img, const double* gximg, const double* gyimg, int w, int c, int xc, int yc,
               int xi, int yi);
void edtaa3(const double* img, const double* gx, const double* gy, int w, int h, short* distx, short* disty,
            double* dist);

}  // namespace gx
