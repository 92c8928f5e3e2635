// Engine tests run the real WebKitGTK engine; GTK must be initialised before anything else.
#include <gtest/gtest.h>
#include <gtk/gtk.h>

int main(int argc, char** argv) {
  if (!gtk_init_check(&argc, &argv)) {
    fprintf(stderr, "engine tests need a display: run them under xvfb-run\n");
    return 1;
  }
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
