#pragma once

/** Gives a bare X server the window-manager atoms that every desktop session has. JUCE looks them
    up without creating them and uses them unchecked when it opens a window, which a bare Xvfb
    answers with a fatal error. Call before JUCE opens its own display connection. */
void prepareHeadlessDisplay();
