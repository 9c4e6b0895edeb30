#include <gtest/gtest.h>

#include <QMimeData>
#include <QUrl>
#include <QWidget>

#include "draganddropole.h"
#include "dropbridge.h"

// The Qt window's drop bridge: a widget as a drop window, and a browser's drag data as the
// drop target's text. The drops on the window itself are in test_formattempt.

namespace {

TEST(DropBridgeRegistration, DeliversDragsWhileTheTargetLives) {
    QWidget panel;
    auto* bridge = new DropBridge(&panel);
    EXPECT_FALSE(panel.acceptDrops());
    {
        TDragAndDropOLE target(bridge, [](unsigned) {});
        EXPECT_TRUE(target.Registered());
        EXPECT_TRUE(panel.acceptDrops());
        EXPECT_EQ(RegisterDragDrop(bridge, &target), DRAGDROP_E_ALREADYREGISTERED);
    }
    EXPECT_FALSE(panel.acceptDrops());
    EXPECT_EQ(RevokeDragDrop(bridge), DRAGDROP_E_NOTREGISTERED);
}

struct MimeCase {
    const char* name;
    QList<QUrl> urls;
    QString text;
    bool offered;
    std::string expected;
    friend void PrintTo(const MimeCase& c, std::ostream* os) { *os << c.name; }
};

class MimeTable : public ::testing::TestWithParam<MimeCase> {};

TEST_P(MimeTable, OffersTheLinkAsText) {
    const auto& c = GetParam();
    QMimeData mime;
    if (!c.urls.isEmpty())
        mime.setUrls(c.urls);
    if (!c.text.isNull())
        mime.setText(c.text);
    auto* data = new MimeDataObject(&mime);
    FORMATETC text{CF_TEXT, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
    EXPECT_EQ(data->QueryGetData(&text), c.offered ? S_OK : DV_E_FORMATETC);
    STGMEDIUM medium;
    if (c.offered) {
        ASSERT_EQ(data->GetData(&text, &medium), S_OK);
        EXPECT_EQ(std::string(static_cast<const char*>(GlobalLock(medium.hGlobal))), c.expected);
        GlobalUnlock(medium.hGlobal);
        ReleaseStgMedium(&medium);
    }
    FORMATETC other = text;
    other.cfFormat = 13;
    EXPECT_EQ(data->QueryGetData(&other), DV_E_FORMATETC);
    data->Release();
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MimeTable,
    ::testing::Values(
        // What a browser puts in a link drag: the address in the URL list, the title as text.
        MimeCase{"BrowserLink",
                 {QUrl("http://127.0.0.1:8080/watch?v=abc")},
                 "A video title",
                 true,
                 "http://127.0.0.1:8080/watch?v=abc"},
        MimeCase{
            "FirstOfSeveralUrls", {QUrl("http://a/1"), QUrl("http://b/2")}, {}, true, "http://a/1"},
        MimeCase{"PlainTextOnly",
                 {},
                 "http://www.youtube.com/watch?v=x",
                 true,
                 "http://www.youtube.com/watch?v=x"},
        MimeCase{"NothingTextual", {}, {}, false, ""}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
