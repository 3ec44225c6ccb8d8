/*
 * Parses a text atlas into a list of pages and a list of regions, and builds attachments that
 * refer to those regions. LineReader hands out trimmed slices of the caller's text without
 * copying; spAtlas_create takes the first line of a block as a page name and later ones as region
 * names, with readPage and readRegion consuming the lines that belong to each. A malformed entry
 * discards the whole atlas. The attachment loader at the end looks regions up by name and copies
 * their geometry into new attachments.
 */
#include "editor-support/skel/Atlas.h"

#include <climits>
#include <cstring>
#include <string>

#include "editor-support/skel/Extension.h"

namespace skel {

namespace {

// A name's position is what readPage stores in page->format, so reordering the array changes the
// stored values.
const char* const kFormatNames[] = {"Alpha", "Intensity", "LuminanceAlpha", "RGB565", "RGBA4444", "RGB888", "RGBA8888"};
// Positions become minFilter and magFilter. Order also settles ties, since lookup prefers later
// names.
const char* const kFilterNames[] = {"Nearest", "Linear", "MipMap", "MipMapNearestNearest", "MipMapLinearNearest",
                                    "MipMapNearestLinear", "MipMapLinearLinear"};

// A piece of the atlas text; never zero-terminated.
struct Text {
  // Both ends start at the same non-null address, so an unfilled item is empty but can still be
  // passed to the string functions.
  const char* begin = "";
  const char* end = begin;
  size_t size() const { return static_cast<size_t>(end - begin); }
  bool empty() const { return begin == end; }
};

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }

// Text that is all whitespace collapses to an empty slice that still points into the buffer.
Text trimmed(Text text) {
  while (text.begin < text.end && isSpace(*text.begin)) ++text.begin;
  while (text.end > text.begin && isSpace(text.end[-1])) --text.end;
  return text;
}

// The keyword's leading characters compared over the value's length: the comparison the
// exporter's files were read with ("tr" is "true", an empty value matches every keyword).
bool keywordEquals(Text value, const char* keyword) {
  // strncmp stops at a zero byte inside the value and would report a match there; the length test
  // rejects a value longer than the keyword.
  return std::strncmp(keyword, value.begin, value.size()) == 0 && std::strlen(keyword) >= value.size();
}

// The last of `names` that the value names, or -1.
template <size_t N>
int lookup(const char* const (&names)[N], Text value) {
  // Runs backwards because a shortened value can fit several names: "MipMap" fits positions 2 to 6
  // and yields 6.
  for (int i = static_cast<int>(N) - 1; i >= 0; --i) {
    if (keywordEquals(value, names[i])) return i;
  }
  return -1;
}

// A base-10 integer from the start of the item, saturating at the int range.
int toInt(Text text) {
  // Stops at the first character that is not a digit, so "12px" gives 12 and text without digits
  // gives 0.
  const char* p = text.begin;
  bool negative = false;
  if (p < text.end && (*p == '-' || *p == '+')) negative = *p++ == '-';
  long long value = 0;
  for (; p < text.end && *p >= '0' && *p <= '9'; ++p) {
    value = value * 10 + (*p - '0');
    // Pinned at one above INT_MAX, which keeps the next multiplication within long long. Negated,
    // that value is exactly INT_MIN, so both signs clamp correctly below.
    if (value > INT_MAX) value = static_cast<long long>(INT_MAX) + 1;
  }
  if (negative) value = -value;
  if (value > INT_MAX) return INT_MAX;
  if (value < INT_MIN) return INT_MIN;
  return static_cast<int>(value);
}

// The line reader over one atlas text; each parse has its own.
class LineReader {
 public:
  // Borrows the text, which must stay in memory while slices taken from it are in use.
  LineReader(const char* begin, const char* end) : cursor_(begin), end_(end) {}

  // The next line, trimmed; false at the end of the text.
  bool readLine(Text* line) {
    // A blank line returns true with an empty slice, so the caller can tell a separator from the
    // end of the text.
    if (cursor_ >= end_) return false;
    Text text;
    text.begin = cursor_;
    const void* newline = std::memchr(cursor_, '\n', static_cast<size_t>(end_ - cursor_));
    text.end = newline != nullptr ? static_cast<const char*>(newline) : end_;
    // A last line without a newline is still returned, and the cursor then rests at the end.
    cursor_ = newline != nullptr ? text.end + 1 : end_;
    *line = trimmed(text);
    return true;
  }

  // The trimmed text after the first colon of the next line; false without one.
  bool readValue(Text* value) {
    Text line;
    if (!readLine(&line)) return false;
    const void* colon = std::memchr(line.begin, ':', line.size());
    // The line has been consumed even when this fails, so a caller cannot retry it as something
    // else.
    if (colon == nullptr) return false;
    value->begin = static_cast<const char*>(colon) + 1;
    value->end = line.end;
    *value = trimmed(*value);
    return true;
  }

  // Up to four comma-separated items after the first colon (the fourth takes the rest);
  // the number of items, 0 without a colon.
  int readTuple(Text (&tuple)[4]) {
    // Cleared first, so items a line does not supply read as 0 through toInt.
    for (Text& item : tuple) item = Text();
    Text line;
    if (!readLine(&line)) return 0;
    const void* colon = std::memchr(line.begin, ':', line.size());
    if (colon == nullptr) return 0;
    Text rest{static_cast<const char*>(colon) + 1, line.end};
    int i = 0;
    // Stops after three commas to leave the last slot for the rest. "size: 64, 32" fills two items
    // and returns 2.
    for (; i < 3; ++i) {
      const void* comma = std::memchr(rest.begin, ',', rest.size());
      if (comma == nullptr) break;
      tuple[i] = trimmed(Text{rest.begin, static_cast<const char*>(comma)});
      rest.begin = static_cast<const char*>(comma) + 1;
    }
    tuple[i] = trimmed(rest);
    // At least 1 once a colon was found, even with nothing after it, which keeps 0 free to mean
    // failure.
    return i + 1;
  }

 private:
  const char* cursor_;
  const char* end_;
};

// Adds a slash unless the directory already ends in a separator: "images" and "a.png" give
// "images/a.png". Without a directory the name stands alone.
std::string pagePath(const char* dir, Text name) {
  std::string path = dir != nullptr ? dir : "";
  if (!path.empty() && path.back() != '/' && path.back() != '\\') path += '/';
  path.append(name.begin, name.size());
  return path;
}

// Makes the zero-terminated string that a slice lacks; the caller owns it.
char* copyText(Text text) {
  char* copy = spMalloc<char>(text.size() + 1);
  std::memcpy(copy, text.begin, text.size());
  copy[text.size()] = '\0';
  return copy;
}

// Texture coordinates of a pixel position; a page without a size has none.
float pageFraction(int pixels, int pageSize) {
  return pageSize > 0 ? static_cast<float>(pixels) / static_cast<float>(pageSize) : 0.0f;
}

// Reads the page header after its name; false when malformed.
bool readPage(LineReader& reader, spAtlasPage* page, const std::string& path) {
  // The header is an optional size line, then format, filters and wrap, in that order.
  Text tuple[4];
  int count = reader.readTuple(tuple);
  if (count == 0) return false;
  // Two items mark the size line. With another count the tuple already holds the format line, so
  // nothing more is read before the lookup.
  if (count == 2) {
    page->width = toInt(tuple[0]);
    page->height = toInt(tuple[1]);
    if (reader.readTuple(tuple) == 0) return false;
  }
  page->format = lookup(kFormatNames, tuple[0]);
  if (reader.readTuple(tuple) == 0) return false;
  page->minFilter = lookup(kFilterNames, tuple[0]);
  page->magFilter = lookup(kFilterNames, tuple[1]);
  Text value;
  if (!reader.readValue(&value)) return false;
  // An empty value also matches "none", so the first character is read below only when there is
  // one.
  if (!keywordEquals(value, "none")) {
    // "x" repeats along U and clamps V; "y" does the reverse.
    page->wrapU = value.begin[0] == 'y' ? SP_ATLAS_CLAMPTOEDGE : SP_ATLAS_REPEAT;
    page->wrapV = value.begin[0] == 'x' ? SP_ATLAS_CLAMPTOEDGE : SP_ATLAS_REPEAT;
  }
  // Called after format, filters and wrap are stored, so it receives a filled page, and before any
  // region uses the page size.
  _spAtlasPage_createTexture(page, path.c_str());
  return true;
}

// The array belongs to the region, and spAtlasRegion_dispose frees it.
int* fourInts(const Text (&tuple)[4]) {
  int* values = spMalloc<int>(4);
  for (int i = 0; i < 4; ++i) values[i] = toInt(tuple[i]);
  return values;
}

// Reads a region's lines after its name; false when malformed.
bool readRegion(LineReader& reader, spAtlasRegion* region) {
  // The page size must be final here, because the texture coordinates are computed from it once.
  const spAtlasPage* page = region->page;
  Text value;
  if (!reader.readValue(&value)) return false;
  region->rotate = keywordEquals(value, "true") ? 1 : 0;

  Text tuple[4];
  if (reader.readTuple(tuple) != 2) return false;
  region->x = toInt(tuple[0]);
  region->y = toInt(tuple[1]);
  if (reader.readTuple(tuple) != 2) return false;
  region->width = toInt(tuple[0]);
  region->height = toInt(tuple[1]);

  region->u = pageFraction(region->x, page->width);
  region->v = pageFraction(region->y, page->height);
  // A rotated region lies on its side, so its height spans U. At x 10, 30 wide and 20 high on a
  // page 100 wide, u is 0.1 and u2 is 0.3. The long long keeps x plus the span from overflowing
  // int.
  const long long spanU = region->rotate ? region->height : region->width;
  const long long spanV = region->rotate ? region->width : region->height;
  region->u2 = page->width > 0 ? static_cast<float>(region->x + spanU) / static_cast<float>(page->width) : 0.0f;
  region->v2 = page->height > 0 ? static_cast<float>(region->y + spanV) / static_cast<float>(page->height) : 0.0f;

  int count = reader.readTuple(tuple);
  if (count == 0) return false;
  // Splits and pads are optional and recognised by having four items. The first such line is
  // splits, a second directly after it is pads, and the next line holds the original size.
  if (count == 4) {
    region->splits = fourInts(tuple);
    count = reader.readTuple(tuple);
    if (count == 0) return false;
    if (count == 4) {
      region->pads = fourInts(tuple);
      if (reader.readTuple(tuple) == 0) return false;
    }
  }
  region->originalWidth = toInt(tuple[0]);
  region->originalHeight = toInt(tuple[1]);

  // The result is ignored: a line without a colon leaves both offsets at 0 instead of failing the
  // region.
  reader.readTuple(tuple);
  region->offsetX = toInt(tuple[0]);
  region->offsetY = toInt(tuple[1]);

  if (!reader.readValue(&value)) return false;
  region->index = toInt(value);
  return true;
}

}  // namespace

// ---------------------------------------------------------------------------
// Pages and regions
// ---------------------------------------------------------------------------

spAtlasPage* spAtlasPage_create(const spAtlas* atlas, const char* name) {
  auto* self = spCalloc<spAtlasPage>(1);
  // A borrowed back pointer, while the name is copied, so the caller can free its own.
  self->atlas = atlas;
  self->name = spCopyString(name);
  return self;
}

void spAtlasPage_dispose(spAtlasPage* self) {
  // Runs while the page and its name still exist. It is also reached for a page whose header
  // failed before a texture was created.
  _spAtlasPage_disposeTexture(self);
  spFree(self->name);
  spFree(self);
}

spAtlasRegion* spAtlasRegion_create() { return spCalloc<spAtlasRegion>(1); }

void spAtlasRegion_dispose(spAtlasRegion* self) {
  spFree(self->name);
  spFree(self->splits);
  spFree(self->pads);
  spFree(self);
}

// ---------------------------------------------------------------------------
// Atlas
// ---------------------------------------------------------------------------

spAtlas* spAtlas_create(const char* begin, int length, const char* dir, void* rendererHandle) {
  // A length of 0 is accepted and gives an atlas with no pages.
  if (begin == nullptr || length < 0) return nullptr;
  auto* self = spCalloc<spAtlas>(1);
  self->rendererHandle = rendererHandle;
  LineReader reader(begin, begin + length);
  spAtlasPage* page = nullptr;
  spAtlasPage* lastPage = nullptr;
  spAtlasRegion* lastRegion = nullptr;
  Text line;
  while (reader.readLine(&line)) {
    if (line.empty()) {
      // Ends the page, so the next line that is not blank names a new one. Repeated or leading
      // blank lines change nothing.
      page = nullptr;
      continue;
    }
    bool ok = true;
    if (page == nullptr) {
      char* name = copyText(line);
      page = spAtlasPage_create(self, name);
      spFree(name);
      (lastPage != nullptr ? lastPage->next : self->pages) = page;
      lastPage = page;
      // The page is already in the list at this point, so spAtlas_dispose frees it if the header
      // turns out malformed.
      ok = readPage(reader, page, pagePath(dir, line));
    } else {
      spAtlasRegion* region = spAtlasRegion_create();
      region->name = copyText(line);
      region->page = page;
      (lastRegion != nullptr ? lastRegion->next : self->regions) = region;
      // Regions of all pages share one list in file order; their `page` pointer tells them apart.
      // Linking before parsing again leaves cleanup to spAtlas_dispose.
      lastRegion = region;
      ok = readRegion(reader, region);
    }
    if (!ok) {
      // Pages and regions parsed so far go too, so the caller gets a complete atlas or null.
      spAtlas_dispose(self);
      return nullptr;
    }
  }
  return self;
}

spAtlas* spAtlas_createFromFile(const char* path, void* rendererHandle) {
  const char* slash = std::strrchr(path, '/');
  const char* backslash = std::strrchr(path, '\\');
  // Picks whichever separator comes last, so mixed styles work; without either it is null and the
  // directory stays empty.
  const char* separator = (slash != nullptr && (backslash == nullptr || slash > backslash)) ? slash : backslash;
  std::string dir;
  if (separator == path) {
    // A file directly under the root keeps "/" as its directory; cutting before the separator
    // would leave an empty, relative one. "images/hero.atlas" gives "images".
    dir.assign(path, 1);
  } else if (separator != nullptr) {
    dir.assign(path, static_cast<size_t>(separator - path));
  }
  int length = 0;
  char* data = _spUtil_readFile(path, &length);
  if (data == nullptr) return nullptr;
  spAtlas* atlas = spAtlas_create(data, length, dir.c_str(), rendererHandle);
  // Can go at once, even after a failed parse, because pages and regions keep copies of their
  // names and no slices.
  spFree(data);
  return atlas;
}

// Regions point at pages that are already freed by the second loop, which works because
// spAtlasRegion_dispose does not follow that pointer.
void spAtlas_dispose(spAtlas* self) {
  for (spAtlasPage* page = self->pages; page != nullptr;) {
    spAtlasPage* next = page->next;
    spAtlasPage_dispose(page);
    page = next;
  }
  for (spAtlasRegion* region = self->regions; region != nullptr;) {
    spAtlasRegion* next = region->next;
    spAtlasRegion_dispose(region);
    region = next;
  }
  spFree(self);
}

// An exact, case-sensitive scan. When names repeat, for instance with different indices, the first
// in file order is returned.
spAtlasRegion* spAtlas_findRegion(const spAtlas* self, const char* name) {
  for (spAtlasRegion* region = self->regions; region != nullptr; region = region->next) {
    if (std::strcmp(region->name, name) == 0) return region;
  }
  return nullptr;
}

// ---------------------------------------------------------------------------
// Atlas attachment loader
// ---------------------------------------------------------------------------

namespace {

void copyRegionFields(spRegionFields* fields, spAtlasRegion* region) {
  // The attachment keeps a pointer to the region itself, so the atlas must outlive whatever uses
  // this handle.
  fields->rendererHandle = region;
  fields->regionOffsetX = region->offsetX;
  fields->regionOffsetY = region->offsetY;
  fields->regionWidth = region->width;
  fields->regionHeight = region->height;
  fields->regionOriginalWidth = region->originalWidth;
  fields->regionOriginalHeight = region->originalHeight;
}

// Stores the raw texture rectangle and rotation on the mesh, where a region attachment gets its
// coordinates through spRegionAttachment_setUVs.
void copyMeshRegion(spMeshBase* mesh, spAtlasRegion* region) {
  copyRegionFields(mesh, region);
  mesh->regionU = region->u;
  mesh->regionV = region->v;
  mesh->regionU2 = region->u2;
  mesh->regionV2 = region->v2;
  mesh->regionRotate = region->rotate;
}

// `path` selects the atlas region, while `name` names the attachment, so the two can differ.
spAttachment* newAtlasAttachment(spAttachmentLoader* loader, spSkin*, spAttachmentType type, const char* name,
                                 const char* path) {
  auto* self = static_cast<spAtlasAttachmentLoader*>(loader);
  // Handled before the lookup, since a bounding box draws nothing and needs no region.
  if (type == SP_ATTACHMENT_BOUNDING_BOX) return spBoundingBoxAttachment_create(name);
  // Rejecting other types here is what lets the switch below treat its default case as a skinned
  // mesh.
  if (type != SP_ATTACHMENT_REGION && type != SP_ATTACHMENT_MESH && type != SP_ATTACHMENT_SKINNED_MESH) {
    _spAttachmentLoader_setUnknownTypeError(loader, type);
    return nullptr;
  }
  spAtlasRegion* region = spAtlas_findRegion(self->atlas, path);
  if (region == nullptr) {
    _spAttachmentLoader_setError(loader, "Region not found: ", path);
    return nullptr;
  }
  switch (type) {
    case SP_ATTACHMENT_REGION: {
      spRegionAttachment* attachment = spRegionAttachment_create(name);
      copyRegionFields(attachment, region);
      spRegionAttachment_setUVs(attachment, region->u, region->v, region->u2, region->v2, region->rotate);
      return attachment;
    }
    case SP_ATTACHMENT_MESH: {
      spMeshAttachment* attachment = spMeshAttachment_create(name);
      copyMeshRegion(attachment, region);
      return attachment;
    }
    default: {
      spSkinnedMeshAttachment* attachment = spSkinnedMeshAttachment_create(name);
      copyMeshRegion(attachment, region);
      return attachment;
    }
  }
}

void disposeAtlasLoader(spAttachmentLoader* loader) { _spAttachmentLoader_deinit(loader); }

const _spAttachmentLoaderVtable kAtlasLoaderVtable = {newAtlasAttachment, disposeAtlasLoader};

}  // namespace

spAtlasAttachmentLoader* spAtlasAttachmentLoader_create(spAtlas* atlas) {
  auto* self = spCalloc<spAtlasAttachmentLoader>(1);
  self->vtable = &kAtlasLoaderVtable;
  // Borrowed: disposing the loader leaves the atlas to its owner.
  self->atlas = atlas;
  return self;
}

}  // namespace skel
