/* Draws the search-engine badges of the new tab page, assets/icons/engines/<key>.png: the
 * engine's letter in white on a disc of its colour, in the page's own face (Figtree, extra
 * bold). They are our badges, not the companies' logos. Run from the repository root:
 *   gcc tools/icons/engine-badges.c -o /tmp/engine-badges $(pkg-config --cflags --libs cairo-ft freetype2)
 *   /tmp/engine-badges
 * The face comes from node_modules (npm ci first); the program stops when it cannot load it,
 * rather than drawing the letters in whatever face the system has. */
#include <cairo-ft.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include <math.h>
#include <stdio.h>
#include <sys/stat.h>

static const int kSize = 64;
static const char* kFace = "node_modules/@fontsource/figtree/files/figtree-latin-800-normal.woff";
static const char* kDir = "assets/icons/engines";

struct Badge {
  const char* key;
  const char* letter;
  unsigned colour;  // 0xRRGGBB
};

// The letters and colours of the search-engine table of the new tab page.
static const struct Badge kBadges[] = {
    {"google", "G", 0x4285f4},
    {"bing", "b", 0x00809d},
    {"duckduckgo", "D", 0xde5833},
    {"brave", "B", 0xfb542b},
};

static int draw(const struct Badge* b, cairo_font_face_t* face) {
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kSize, kSize);
  cairo_t* cr = cairo_create(s);

  cairo_set_source_rgb(cr, ((b->colour >> 16) & 0xff) / 255.0, ((b->colour >> 8) & 0xff) / 255.0,
                       (b->colour & 0xff) / 255.0);
  cairo_arc(cr, kSize / 2.0, kSize / 2.0, kSize / 2.0, 0, 2 * M_PI);
  cairo_fill(cr);

  // Centred on the letter's ink, not its line box, so capitals and the lower-case b sit alike.
  cairo_set_font_face(cr, face);
  cairo_set_font_size(cr, kSize * 0.66);
  cairo_text_extents_t ink;
  cairo_text_extents(cr, b->letter, &ink);
  cairo_move_to(cr, (kSize - ink.width) / 2.0 - ink.x_bearing, (kSize - ink.height) / 2.0 - ink.y_bearing);
  cairo_set_source_rgb(cr, 1, 1, 1);
  cairo_show_text(cr, b->letter);

  char path[256];
  snprintf(path, sizeof path, "%s/%s.png", kDir, b->key);
  cairo_status_t st = cairo_status(cr);
  if (st == CAIRO_STATUS_SUCCESS) st = cairo_surface_write_to_png(s, path);
  cairo_destroy(cr);
  cairo_surface_destroy(s);
  if (st != CAIRO_STATUS_SUCCESS) {
    fprintf(stderr, "engine-badges: cannot draw %s: %s\n", path, cairo_status_to_string(st));
    return 1;
  }
  printf("%s\n", path);
  return 0;
}

int main(void) {
  FT_Library ft;
  FT_Face ftFace;
  if (FT_Init_FreeType(&ft) != 0 || FT_New_Face(ft, kFace, 0, &ftFace) != 0) {
    fprintf(stderr, "engine-badges: cannot load %s (run from the repository root after npm ci)\n", kFace);
    return 1;
  }
  cairo_font_face_t* face = cairo_ft_font_face_create_for_ft_face(ftFace, 0);
  mkdir(kDir, 0755);
  int failed = 0;
  for (size_t i = 0; i < sizeof kBadges / sizeof kBadges[0] && !failed; i++) failed = draw(&kBadges[i], face);
  cairo_font_face_destroy(face);
  FT_Done_Face(ftFace);
  FT_Done_FreeType(ft);
  return failed;
}
