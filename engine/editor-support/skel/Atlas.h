// The texture atlas of a skeleton: page images with the named regions packed into them, read
// from the atlas text, and the attachment loader that binds region and mesh attachments to
// those regions.
#pragma once

#include "editor-support/skel/SkeletonData.h"

namespace skel {

struct spAtlas;

enum spAtlasFormat {
  SP_ATLAS_UNKNOWN_FORMAT = -1,
  SP_ATLAS_ALPHA,
  SP_ATLAS_INTENSITY,
  SP_ATLAS_LUMINANCE_ALPHA,
  SP_ATLAS_RGB565,
  SP_ATLAS_RGBA4444,
  SP_ATLAS_RGB888,
  SP_ATLAS_RGBA8888,
};

enum spAtlasFilter {
  SP_ATLAS_UNKNOWN_FILTER = -1,
  SP_ATLAS_NEAREST,
  SP_ATLAS_LINEAR,
  SP_ATLAS_MIPMAP,
  SP_ATLAS_MIPMAP_NEAREST_NEAREST,
  SP_ATLAS_MIPMAP_LINEAR_NEAREST,
  SP_ATLAS_MIPMAP_NEAREST_LINEAR,
  SP_ATLAS_MIPMAP_LINEAR_LINEAR,
};

enum spAtlasWrap {
  SP_ATLAS_WRAP_UNSET = 0,
  SP_ATLAS_CLAMPTOEDGE = 1,
  SP_ATLAS_REPEAT = 2,
};

struct spAtlasPage {
  const spAtlas* atlas;
  const char* name;  // owned
  int format;        // spAtlasFormat
  int minFilter, magFilter;  // spAtlasFilter
  int wrapU, wrapV;          // spAtlasWrap
  void* rendererHandle;      // the page's texture (one reference held), or null
  int width, height;         // pixels
  spAtlasPage* next;
};
spAtlasPage* spAtlasPage_create(const spAtlas* atlas, const char* name);
void spAtlasPage_dispose(spAtlasPage* self);

struct spAtlasRegion {
  const char* name;  // owned
  int x, y, width, height;  // pixels in the page, as packed
  float u, v, u2, v2;
  int offsetX, offsetY;
  int originalWidth, originalHeight;
  int index;
  int rotate;
  int flip;
  int* splits;  // 4, owned, or null
  int* pads;    // 4, owned, or null
  spAtlasPage* page;
  spAtlasRegion* next;
};
spAtlasRegion* spAtlasRegion_create();
void spAtlasRegion_dispose(spAtlasRegion* self);

struct spAtlas {
  spAtlasPage* pages;      // file order
  spAtlasRegion* regions;  // file order
  void* rendererHandle;
};
// Parses `length` bytes of atlas text; page images are looked up under `dir`. Null when the
// text is malformed.
spAtlas* spAtlas_create(const char* begin, int length, const char* dir, void* rendererHandle);
spAtlas* spAtlas_createFromFile(const char* path, void* rendererHandle);
void spAtlas_dispose(spAtlas* atlas);
spAtlasRegion* spAtlas_findRegion(const spAtlas* self, const char* name);

struct spAtlasAttachmentLoader : spAttachmentLoader {
  spAtlas* atlas;  // not owned
};
spAtlasAttachmentLoader* spAtlasAttachmentLoader_create(spAtlas* atlas);

}  // namespace skel
