#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFrame>
#include <QMimeData>
#include <QTemporaryDir>
#include <QUrl>
#include <QWidget>

#include <filesystem>

#include "draganddropole.h"
#include "dropbridge.h"
#include "sharedstate.h"
#include "support/fakedataobject.h"
#include "support/recordingdialogs.h"
#include "support/testing.h"
#include "support/videoservice.h"
#include "unit1.h"
#include "windowmessages.h"

namespace {

class DropTargetTest : public ::testing::Test {
  protected:
    DropTargetTest()
        : target_(&panel_, [this](unsigned message) {
              messages_.push_back(message);
              urlsAtMessage_.push_back(DroppedUrl);
          }) {
        DroppedUrl = "previous";
        Downloading = false;
    }
    ~DropTargetTest() override { Downloading = false; }

    QWidget panel_;
    std::vector<unsigned> messages_;
    std::vector<std::string> urlsAtMessage_;
    TDragAndDropOLE target_;
};

struct DropCase {
    const char* name;
    HRESULT query, get;
    std::string bytes;
    DWORD enterEffect;
    HRESULT dropResult;
    bool started;
    std::string droppedUrl;
    friend void PrintTo(const DropCase& c, std::ostream* os) { *os << c.name; }
};

class DropTable : public DropTargetTest, public ::testing::WithParamInterface<DropCase> {};

TEST_P(DropTable, EnterThenDrop) {
    const auto& c = GetParam();
    FakeDataObject data(c.query, c.get, c.bytes);
    DWORD effect = DROPEFFECT_COPY | DROPEFFECT_MOVE;
    EXPECT_EQ(target_.DragEnter(&data, 0, {}, &effect), c.query);
    EXPECT_EQ(effect, c.enterEffect);
    EXPECT_EQ(data.lastFormat.cfFormat, CF_TEXT);
    EXPECT_EQ(data.lastFormat.lindex, -1);
    EXPECT_EQ(data.lastFormat.tymed, TYMED_HGLOBAL);

    EXPECT_EQ(target_.Drop(&data, 0, {}, &effect), c.dropResult);
    EXPECT_EQ(data.gets, Failed(c.query) ? 0 : 1) << "no data is asked for after a failed check";
    if (c.started) {
        ASSERT_EQ(messages_, std::vector<unsigned>{WM_START_DOWNLOAD});
        EXPECT_EQ(urlsAtMessage_[0], c.droppedUrl);
    } else {
        EXPECT_TRUE(messages_.empty());
    }
    EXPECT_EQ(DroppedUrl, c.droppedUrl);
    // Whatever happened, the memory is unlocked and the medium handed back.
    EXPECT_EQ(data.Memory().LockCount(), 0);
    EXPECT_EQ(data.refs, 1u);
}

using namespace std::string_literals;
INSTANTIATE_TEST_SUITE_P(
    Cases, DropTable,
    ::testing::Values(
        DropCase{"NoText", DV_E_FORMATETC, S_OK, "x", DROPEFFECT_NONE, E_FAIL, false, "previous"},
        DropCase{"GetDataFails", S_OK, E_FAIL, "x", DROPEFFECT_COPY, E_FAIL, false, "previous"},
        DropCase{"GetDataRefusesFormat", S_OK, DV_E_FORMATETC, "x", DROPEFFECT_COPY, DV_E_FORMATETC,
                 false, "previous"},
        DropCase{"Link", S_OK, S_OK, "http://www.youtube.com/watch?v=abc\0"s, DROPEFFECT_COPY, S_OK,
                 true, "http://www.youtube.com/watch?v=abc"},
        DropCase{"EmbeddedZeroByte", S_OK, S_OK, "http://a/b\0junk\0"s, DROPEFFECT_COPY, S_OK, true,
                 "http://a/b"},
        DropCase{"NoZeroAtAll", S_OK, S_OK, "http://a/b", DROPEFFECT_COPY, S_OK, true,
                 "http://a/b"},
        DropCase{"PageTitleTakenAsItIs", S_OK, S_OK, "Funny cat video\0"s, DROPEFFECT_COPY, S_OK,
                 true, "Funny cat video"},
        DropCase{"NonAscii", S_OK, S_OK, "http://a/\xe9t\xe9\0"s, DROPEFFECT_COPY, S_OK, true,
                 "http://a/\xe9t\xe9"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(DropTargetTest, NoDataObjectFails) {
    DWORD effect = DROPEFFECT_COPY;
    EXPECT_EQ(target_.DragEnter(nullptr, 0, {}, &effect), E_FAIL);
    EXPECT_EQ(target_.EnterResult, E_FAIL);
    EXPECT_EQ(target_.Drop(nullptr, 0, {}, &effect), E_FAIL);
    EXPECT_TRUE(messages_.empty());
}

TEST_F(DropTargetTest, DragOverRefusesOnlyWhileDownloading) {
    DWORD effect = DROPEFFECT_COPY | DROPEFFECT_LINK;
    EXPECT_EQ(target_.DragOver(0, {}, &effect), S_OK);
    EXPECT_EQ(effect, DROPEFFECT_COPY | DROPEFFECT_LINK) << "left as the platform passed it";
    Downloading = true;
    EXPECT_EQ(target_.DragOver(0, {}, &effect), S_OK);
    EXPECT_EQ(effect, DROPEFFECT_NONE);
    EXPECT_EQ(target_.DragLeave(), S_OK);
}

TEST_F(DropTargetTest, InterfaceAndReferenceCounting) {
    void* object = nullptr;
    EXPECT_EQ(target_.QueryInterface(IID_IDropTarget, &object), S_OK);
    EXPECT_EQ(object, static_cast<IDropTarget*>(&target_));
    EXPECT_EQ(target_.QueryInterface(IID_IUnknown, &object), S_OK);
    EXPECT_EQ(target_.RefCount, 2);
    EXPECT_EQ(target_.QueryInterface({0x1234, 0, 0, {}}, &object), E_NOINTERFACE);
    EXPECT_EQ(object, nullptr);
    EXPECT_EQ(target_.Release(), 1u);
    EXPECT_EQ(target_.Release(), 0u);
    EXPECT_EQ(target_.AddRef(), 1u);
    EXPECT_EQ(target_.Release(), 0u);  // the window still owns the object: nothing is freed
}

TEST(DropRegistration, LastsAsLongAsTheTarget) {
    QWidget panel;
    {
        TDragAndDropOLE target(&panel, [](unsigned) {});
        EXPECT_TRUE(panel.acceptDrops());
        EXPECT_EQ(RegisterDragDrop(&panel, &target), DRAGDROP_E_ALREADYREGISTERED);
    }
    EXPECT_FALSE(panel.acceptDrops());
    EXPECT_EQ(RevokeDragDrop(&panel), DRAGDROP_E_NOTREGISTERED);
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

// The window with its real drop target, fed the Qt events a browser drag produces.
class WindowDropTest : public ::testing::Test {
  protected:
    WindowDropTest() : cwd_(folder_.path().toStdString()), proxy_(service_.BaseUrl()) {
        form_.SetDialogs(std::make_unique<RecordingDialogs>(log_));
        form_.SetExecutableDirectory(folder_.path().toStdString() + "/");
        video_.id = "dropVideo01";
        video_.size = 256 * 1024;
        service_.AddVideo(video_);
    }
    ~WindowDropTest() override {
        WaitUntil([this] { return form_.Worker.isNull(); });
    }

    // Enter, move and drop at the picture's centre; gives whether the drop was accepted.
    bool DragAndDrop(QMimeData& mime) {
        const QPointF at(form_.pnl3->width() / 2.0, form_.pnl3->height() / 2.0);
        QDragEnterEvent enter(at.toPoint(), Qt::CopyAction | Qt::LinkAction, &mime, Qt::LeftButton,
                              Qt::NoModifier);
        QCoreApplication::sendEvent(form_.pnl3, &enter);
        if (!enter.isAccepted())
            return false;
        QDragMoveEvent move(at.toPoint(), Qt::CopyAction | Qt::LinkAction, &mime, Qt::LeftButton,
                            Qt::NoModifier);
        QCoreApplication::sendEvent(form_.pnl3, &move);
        if (!move.isAccepted())
            return false;
        QDropEvent drop(at, Qt::CopyAction | Qt::LinkAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(form_.pnl3, &drop);
        return drop.isAccepted();
    }

    VideoService service_;
    QTemporaryDir folder_;
    ScopedCurrentDirectory cwd_;
    ScopedProxy proxy_;
    DialogLog log_;
    TForm1 form_;
    VideoService::Video video_;
};

TEST_F(WindowDropTest, BrowserLinkDropStartsTheAttemptBeforeReturning) {
    QMimeData mime;
    const std::string watch = service_.BaseUrl() + "/watch?v=" + video_.id;
    mime.setUrls({QUrl(QString::fromStdString(watch))});
    mime.setText(QStringLiteral("Some video title"));
    ASSERT_TRUE(DragAndDrop(mime));
    // The page was fetched and the worker started inside the drop.
    EXPECT_EQ(DroppedUrl, watch);
    EXPECT_TRUE(FileExists(folder_.path().toStdString() + "/youtube.0"));
    EXPECT_TRUE(Downloading);
    EXPECT_FALSE(form_.pnl1->isHidden());

    // A second drag over the picture is refused while the first attempt runs.
    QMimeData second;
    second.setUrls({QUrl(QStringLiteral("http://127.0.0.1:1/watch?v=other"))});
    EXPECT_FALSE(DragAndDrop(second));

    ASSERT_TRUE(WaitUntil([this] { return !Downloading && form_.Worker.isNull(); }));
    EXPECT_EQ(ReadFile(folder_.path().toStdString() + "/My Videos/" + video_.id + ".flv"),
              VideoService::SyntheticBytes(video_.size));
    EXPECT_EQ(log_.questions.size(), 1u);
}

TEST_F(WindowDropTest, DroppedTitleWarnsThenFails) {
    QMimeData mime;
    mime.setText(QStringLiteral("Funny cat video"));
    ASSERT_TRUE(DragAndDrop(mime));
    EXPECT_EQ(DroppedUrl, "Funny cat video");
    EXPECT_EQ(log_.messages,
              (std::vector<std::string>{
                  "Please type URL correctly",
                  "Download error, please check your internet connection and retry"}));
    EXPECT_FALSE(Downloading);
}

TEST_F(WindowDropTest, DragWithoutTextIsRefused) {
    QMimeData mime;
    mime.setData(QStringLiteral("image/png"), QByteArray("\x89PNG", 4));
    EXPECT_FALSE(DragAndDrop(mime));
    EXPECT_TRUE(DroppedUrl.empty());
    EXPECT_TRUE(log_.messages.empty());
}

}  // namespace
