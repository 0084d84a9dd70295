#include "editor/EmbeddedImages.h"

namespace EmbeddedImages
{
    juce::Image decodeBackground()
    {
        return {};
    }

    juce::Image decodeKnobStrip()
    {
        return {};
    }

    juce::Image decodeVuStrip()
    {
        return {};
    }

    juce::Image cachedHeaderLogo()
    {
        return {};
    }

    juce::Image cachedBypassLogo()
    {
        return {};
    }
} // namespace EmbeddedImages
