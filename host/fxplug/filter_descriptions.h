// What each FxPlug filter does, in a line or two for vphost's help: the
// bundles carry only a class and a display name, which do not say it (the
// FxPlug Enlarge keeps the frame size, unlike the effect of that name).
// Keyed by the filter's class name; empty for a filter not listed.
#pragma once

#include <string>

namespace vphost {

inline std::string filterDescription(const std::string& className) {
  struct Entry {
    const char* className;
    const char* text;
  };
  static constexpr Entry kEntries[] = {
      {"FCEnlarge",
       "Zooms into the centre of the frame: the output keeps the input's size and shows its centre enlarged by\n"
       "zoom_in (the height also by height_adjustment), made from seven neighbouring frames with noise reduction\n"
       "and sharpening. To make the frames themselves larger, use ae-enlarge."},
      {"FCDI5f",
       "Deinterlaces a clip from five neighbouring fields with motion-compensated candidates; the output is a\n"
       "progressive frame of the input's size. Under -host fcp give the clip's field order (-field_order tt or bb);\n"
       "under -host motion the clip stays progressive and field_order_lower_field_first gives the order."},
      {"FCRGBEdge", "Sharpens edges without overshooting in the R, G and B channels one after the other."},
      {"FCYUVEdge", "Sharpens the luma's edges and corrects colour bleeding, in YUV."},
      {"FCCleanerRGB", "Cleans noise in R, G and B from up to five neighbouring frames."},
      {"FCCleanerYUV", "Cleans noise in luma and chroma, with separate strengths, from up to five neighbouring frames."},
      {"FCTempFilt_v5", "Removes noise and enhances detail by filtering each frame with the four before and after it."},
      {"ZERuraverIZO", "Sharpens luma and chroma separately and accentuates lines."},
      {"VERudivur", "Denoises and sharpens the three colour channels jointly over three wavelet scales."},
      {"FCDeblock", "Removes the block artefacts of compression."},
  };
  for (const Entry& e : kEntries)
    if (className == e.className) return e.text;
  return {};
}

}  // namespace vphost
