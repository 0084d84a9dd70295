/*
 * Turns PNG data built into the program into images by two routes: the background and the strips
 * are decoded anew on each call, while the logos come from JUCE's shared image cache.
 */
#include "editor/EmbeddedImages.h"

#include <NimbrelAssets.h>

namespace EmbeddedImages
{
    namespace
    {
        // Every call does the full decoding, so callers do well to keep the result. Data that
        // cannot be decoded gives an invalid image.
        juce::Image decode (const char* data, int size)
        {
            return juce::ImageFileFormat::loadFrom (data, (size_t) size);
        }

        // Repeated calls can share one decoded image for as long as the cache holds it.
        juce::Image cached (const char* data, int size)
        {
            return juce::ImageCache::getFromMemory (data, size);
        }
    } // namespace

    juce::Image decodeBackground()
    {
        return decode (NimbrelAssets::background_png, NimbrelAssets::background_pngSize);
    }

    juce::Image decodeKnobStrip()
    {
        return decode (NimbrelAssets::knob_strip_png, NimbrelAssets::knob_strip_pngSize);
    }

    juce::Image decodeVuStrip()
    {
        return decode (NimbrelAssets::vu_strip_png, NimbrelAssets::vu_strip_pngSize);
    }

    juce::Image cachedHeaderLogo()
    {
        return cached (NimbrelAssets::header_logo_png, NimbrelAssets::header_logo_pngSize);
    }

    juce::Image cachedBypassLogo()
    {
        return cached (NimbrelAssets::bypass_logo_png, NimbrelAssets::bypass_logo_pngSize);
    }
} // namespace EmbeddedImages
