#include "skinnedframe.h"

// Painting: the borders, the caption picture, the buttons in their states and the title.

void TSkinnedFrame::Redraw() {
    InvalidateRect(window_, nullptr, FALSE);  // the client area's window covers its own part
}

void TSkinnedFrame::PaintButton(HDC dc, Button button) const {
    const RECT place = ButtonRect(button);
    TSkin::Glyph glyph = TSkin::Blank;
    switch (button) {
        case MinimizeButton:
            glyph = TSkin::Minimize;
            break;
        case MaximizeButton:
            glyph = IsZoomed(window_) ? TSkin::Restore : TSkin::Maximize;
            break;
        case RollButton:
            glyph = rolledUp_ ? TSkin::RollDown : TSkin::RollUp;
            break;
        case CloseButton:
            glyph = TSkin::Close;
            break;
        default:
            break;
    }
    TSkin::ButtonState state = TSkin::Normal;
    if (!ButtonEnabled(button))
        state = TSkin::Disabled;
    else if (pressed_ == button && pressedInside_)
        state = TSkin::Pressed;
    else if (hover_ == button && pressed_ == NoButton)
        state = TSkin::Hover;
    DrawPicture(dc, skin_.Buttons, ToRect(skin_.ButtonSource(glyph, state)), place);
    if (button == SystemMenuButton && smallIcon_) {
        const int icon = MulDiv(16, dpi_, 96);
        DrawIconEx(dc, (place.left + place.right - icon) / 2, (place.top + place.bottom - icon) / 2,
                   smallIcon_, icon, icon, 0, nullptr, DI_NORMAL);
    }
}

// Painted off screen and copied in one go, so that the frame never flickers.
void TSkinnedFrame::Paint(HDC windowDc) {
    RECT frame{};
    GetWindowRect(window_, &frame);
    const int width = frame.right - frame.left;
    const int height = frame.bottom - frame.top;
    if (width <= 0 || height <= 0)
        return;
    HDC dc = CreateCompatibleDC(windowDc);
    HBITMAP canvas = CreateCompatibleBitmap(windowDc, width, height);
    HGDIOBJ oldCanvas = SelectObject(dc, canvas);

    const TSkin::BorderColors& colors = active_ ? skin_.ActiveBorder : skin_.InactiveBorder;
    const int border = scaled_.BorderWidth;
    const auto fill = [dc](const RECT& area, COLORREF colour, bool outline) {
        HBRUSH brush = CreateSolidBrush(colour);
        if (outline)
            FrameRect(dc, &area, brush);
        else
            FillRect(dc, &area, brush);
        DeleteObject(brush);
    };
    const RECT all{0, 0, width, height};
    fill(all, ToColorRef(colors.Fill), false);
    fill({border - 1, border - 1, width - border + 1, height - border + 1},
         ToColorRef(colors.Inner), true);
    fill(all, ToColorRef(colors.Outer), true);

    const TSkin::Picture& caption = active_ ? skin_.ActiveCaption : skin_.InactiveCaption;
    const RECT captionArea{border, border, width - border, border + scaled_.CaptionHeight};
    DrawPicture(dc, caption, {0, 0, caption.Width, caption.Height}, captionArea);
    for (int b = 0; b < ButtonCount; ++b)
        PaintButton(dc, static_cast<Button>(b));

    char title[512]{};
    GetWindowTextA(window_, title, sizeof title);
    RECT titleArea = captionArea;
    titleArea.left = ButtonRect(SystemMenuButton).right + scaled_.TextIndent;
    titleArea.right = ButtonRect(MinimizeButton).left - scaled_.TextIndent;
    if (titleArea.right > titleArea.left) {
        HGDIOBJ oldFont = SelectObject(dc, captionFont_);
        SetBkMode(dc, TRANSPARENT);
        // The system's button text and button shadow colours, as a classic caption uses them.
        SetTextColor(dc, GetSysColor(active_ ? COLOR_BTNTEXT : COLOR_BTNSHADOW));
        DrawTextA(dc, title, -1, &titleArea,
                  DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS | DT_NOPREFIX);
        SelectObject(dc, oldFont);
    }
    BitBlt(windowDc, 0, 0, width, height, dc, 0, 0, SRCCOPY);

    SelectObject(dc, oldCanvas);
    DeleteObject(canvas);
    DeleteDC(dc);
}
