# Alert sounds are played with GStreamer by the engine layer (src/platform/webkitgtk/webkit_sound.cpp).
target_link_libraries(mirevo_platform_webkit PRIVATE PkgConfig::GSTREAMER)
