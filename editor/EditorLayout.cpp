/*
 * Computes the editor's geometry by cutting strips off a shrinking rectangle: header and footer
 * first, then the preset bar, then three rows that are split into a panel and a right-column cell
 * each. Small helpers then place the controls of each panel relative to its cells. Nothing here
 * touches a component or keeps state; the result depends only on the size and on the logo's
 * proportions. Because each cut changes what the next one gets, the order of the cuts is the
 * layout.
 */
#include "editor/EditorLayout.h"

namespace
{
    using Rect = juce::Rectangle<int>;

    constexpr int headerHeight = 48;
    constexpr int footerHeight = 40;
    constexpr int margin = 24;
    constexpr int gapBelowHeader = 8;
    constexpr int barHeight = 30;
    constexpr int gapBelowBar = 12;
    constexpr int barButtonWidth = 72;
    constexpr int barButtonGap = 6;
    constexpr int gapBeforeBarButtons = 12;
    constexpr int stepButtonWidth = 34;
    constexpr int presetBoxInset = 6;

    // With two gaps the rows take 170 + 170 + 180 + 24 = 544, and with header, footer, bar and
    // their gaps 682 in all. In a lower editor removeFromTop hands out only what is left, so the
    // bottom rows shrink first.
    constexpr std::array<int, 3> rowHeights { 170, 170, 180 };
    constexpr int rowGap = 12;
    constexpr int rightColumnWidth = 160;
    constexpr int rightColumnGap = 16;
    constexpr int cellsPerPanel = 5;
    constexpr int panelInset = 8;

    constexpr int meterSize = 150;
    constexpr int knobGroupWidth = 90;
    constexpr int knobGroupHeight = 115;
    constexpr int captionHeight = 16;
    constexpr int sliderHeight = 95;
    constexpr int lowerPanelDrop = 4;

    constexpr int outputKnobSliderHeight = 88;
    constexpr int outputKnobAreaHeight = 110;
    constexpr int captionGap = 4;

    // Sync button above the mode box, both as wide as the group.
    constexpr int syncGroupWidth = 100;
    constexpr int syncGroupHeight = 90;
    constexpr int syncControlHeight = 30;

    // Duck-source caption, box and side-chain status, stacked.
    constexpr int duckGroupWidth = 112;
    constexpr int duckGroupHeight = 64;
    constexpr int duckBoxHeight = 26;
    constexpr int duckLabelHeight = 14;
    constexpr int duckLabelOverhang = 14; // on each side, so that "NO SC INPUT" fits

    constexpr int duckMeterWidth = 140;
    constexpr int duckMeterHeight = 46;

    constexpr int logoInsetY = 4;
    constexpr int missingLogoWidth = 46;

    struct Cells
    {
        std::array<Rect, cellsPerPanel> cells;
    };

    // Splits a panel into equal cells from left to right. Integer division leaves up to four
    // pixels unused at the right: a 728 wide panel has 712 inside its insets, which makes five
    // cells of 142 and a rest of 2.
    Cells knobCells (Rect panel)
    {
        auto inner = panel.reduced (panelInset, 0);
        const auto cellWidth = inner.getWidth() / cellsPerPanel;
        Cells result;

        for (auto& cell : result.cells)
            cell = inner.removeFromLeft (cellWidth);

        return result;
    }

    // Centres a group of fixed size in the cell and stacks caption and slider from its top,
    // lowered by drop. In a 170 high cell with no drop the group starts at 27, the caption at 31
    // and the slider at 51, ending at 146. The sizes do not shrink with the cell.
    KnobBounds knobInCell (Rect cell, int drop)
    {
        const auto group = cell.withSizeKeepingCentre (knobGroupWidth, knobGroupHeight);
        const auto top = group.getY() + drop;
        const auto captionTop = top + captionGap;
        return { { group.getX(), captionTop, knobGroupWidth, captionHeight },
                 { group.getX(), captionTop + captionHeight + captionGap, knobGroupWidth, sliderHeight } };
    }

    // Cuts the bar from the outside inwards, so the first button taken from the right ends up
    // outermost. The buttons, gaps and box insets use 320 pixels; the preset box gets the rest of
    // the width.
    void placePresetBar (EditorLayout& layout, Rect bar)
    {
        layout.resetButton = bar.removeFromRight (barButtonWidth);
        bar.removeFromRight (barButtonGap);
        layout.deleteButton = bar.removeFromRight (barButtonWidth);
        bar.removeFromRight (barButtonGap);
        layout.saveButton = bar.removeFromRight (barButtonWidth);
        bar.removeFromRight (gapBeforeBarButtons);
        layout.prevButton = bar.removeFromLeft (stepButtonWidth);
        // Taken after the three right-hand buttons, so it stands directly right of the preset box.
        layout.nextButton = bar.removeFromRight (stepButtonWidth);
        layout.presetBox = bar.reduced (presetBoxInset, 0);
    }

    void placePanelOne (EditorLayout& layout, const Cells& panel)
    {
        const auto group = panel.cells[0].withSizeKeepingCentre (syncGroupWidth, syncGroupHeight);
        // The button covers 2 to 32 and the box 42 to 72 from the group's top, which leaves 10
        // pixels between them.
        layout.syncButton = { group.getX(), group.getY() + 2, syncGroupWidth, syncControlHeight };
        layout.modeBox = { group.getX(), group.getY() + 42, syncGroupWidth, syncControlHeight };

        layout.timeKnob = knobInCell (panel.cells[1], 0);
        layout.divisionKnob = knobInCell (panel.cells[2], 0);
        layout.feedbackKnob = knobInCell (panel.cells[3], 0);
        layout.mixKnob = knobInCell (panel.cells[4], 0);
    }

    void placePanelTwo (EditorLayout& layout, const Cells& panel)
    {
        layout.toneKnob = knobInCell (panel.cells[0], 0);
        layout.lowCutKnob = knobInCell (panel.cells[1], 0);
        layout.saturationKnob = knobInCell (panel.cells[2], 0);
        layout.modDepthKnob = knobInCell (panel.cells[3], 0);
        layout.modRateKnob = knobInCell (panel.cells[4], 0);
    }

    void placePanelThree (EditorLayout& layout, const Cells& panel)
    {
        const auto group = panel.cells[0].withSizeKeepingCentre (duckGroupWidth, duckGroupHeight);
        const auto labelX = group.getX() - duckLabelOverhang;
        const auto labelWidth = duckGroupWidth + 2 * duckLabelOverhang;
        layout.duckSourceLabel = { labelX, group.getY() + 8, labelWidth, duckLabelHeight };
        layout.duckSourceBox = { group.getX(), group.getY() + 26, duckGroupWidth, duckBoxHeight };
        layout.sidechainLabel = { labelX, group.getY() + 56, labelWidth, duckLabelHeight };

        layout.duckAmountKnob = knobInCell (panel.cells[1], lowerPanelDrop);
        layout.duckAttackKnob = knobInCell (panel.cells[2], lowerPanelDrop);
        layout.duckReleaseKnob = knobInCell (panel.cells[3], lowerPanelDrop);
        layout.duckSensKnob = knobInCell (panel.cells[4], lowerPanelDrop);
    }

    void placeRightColumn (EditorLayout& layout, const std::array<Rect, 3>& cells)
    {
        layout.inputMeter = cells[0].withSizeKeepingCentre (meterSize, meterSize);
        layout.outputMeter = cells[1].withSizeKeepingCentre (meterSize, meterSize);

        // In the 180 high bottom cell the output knob takes the upper 110: 16 for the caption, 4
        // for the gap and 90 around the 88 high slider. The duck meter is centred in the remaining
        // 70.
        auto lower = cells[2];
        auto output = lower.removeFromTop (outputKnobAreaHeight);
        const auto caption = output.removeFromTop (captionHeight);
        output.removeFromTop (captionGap);
        layout.outputKnob = { caption.withSizeKeepingCentre (knobGroupWidth, captionHeight),
                              output.withSizeKeepingCentre (knobGroupWidth, outputKnobSliderHeight) };
        layout.duckMeter = lower.withSizeKeepingCentre (duckMeterWidth, duckMeterHeight);
    }

    // Right-aligned in the footer, margin pixels from its edge. A 40 high footer leaves a height
    // of 32, so a logo of 200 x 100 becomes 64 wide. An invalid image has no size to take a ratio
    // from, hence the fixed width.
    Rect logoButtonBounds (Rect footer, const juce::Image& bypassLogo)
    {
        const auto area = footer.withTrimmedRight (margin).reduced (0, logoInsetY);
        const auto h = area.getHeight();
        const auto w = bypassLogo.isValid()
                           ? juce::roundToInt ((float) bypassLogo.getWidth() * (float) h / (float) bypassLogo.getHeight())
                           : missingLogoWidth;
        return { area.getRight() - w, area.getY(), w, h };
    }
} // namespace

EditorLayout computeEditorLayout (int width, int height, const juce::Image& bypassLogo)
{
    EditorLayout layout;
    Rect area (0, 0, width, height);

    // Header and footer are cut before the side margins are applied, so they span the full width.
    layout.header = area.removeFromTop (headerHeight);
    layout.footer = area.removeFromBottom (footerHeight);
    area.removeFromTop (gapBelowHeader);
    area = area.reduced (margin, 0);
    placePresetBar (layout, area.removeFromTop (barHeight));
    area.removeFromTop (gapBelowBar);

    // A copy, because the columns below are cut from the same area and need it whole.
    auto rowSource = area;
    std::array<Rect, 3> rows;

    for (size_t i = 0; i < rows.size(); ++i)
    {
        if (i > 0)
            rowSource.removeFromTop (rowGap);

        rows[i] = rowSource.removeFromTop (rowHeights[i]);
    }

    // Only the x position and width of the two columns matter here; y and height come from the
    // rows, which keeps each panel level with its right-hand cell.
    auto panelsArea = area;
    const auto rightColumn = panelsArea.removeFromRight (rightColumnWidth);
    panelsArea.removeFromRight (rightColumnGap);

    std::array<Rect, 3> rightCells;

    for (size_t i = 0; i < rows.size(); ++i)
    {
        layout.panels[i] = rows[i].withX (panelsArea.getX()).withWidth (panelsArea.getWidth());
        rightCells[i] = rows[i].withX (rightColumn.getX()).withWidth (rightColumn.getWidth());
    }

    placePanelOne (layout, knobCells (layout.panels[0]));
    placePanelTwo (layout, knobCells (layout.panels[1]));
    placePanelThree (layout, knobCells (layout.panels[2]));
    placeRightColumn (layout, rightCells);
    layout.logoButton = logoButtonBounds (layout.footer, bypassLogo);

    return layout;
}
