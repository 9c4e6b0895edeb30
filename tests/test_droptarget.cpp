#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "draganddropole.h"
#include "sharedstate.h"
#include "support/fakedataobject.h"
#include "windowmessages.h"

// The drop target without a window: a window of our own that counts its registrations, data
// objects that offer fixed bytes, and the messages it sends kept in order.

namespace {

// A drop window that keeps one registration, as a real one does.
class CountingDropWindow : public DropWindow {
  public:
    HRESULT Register(IDropTarget* target) override {
        ++registers;
        if (registered)
            return DRAGDROP_E_ALREADYREGISTERED;
        registered = target;
        return S_OK;
    }
    HRESULT Revoke() override {
        ++revokes;
        if (!registered)
            return DRAGDROP_E_NOTREGISTERED;
        registered = nullptr;
        return S_OK;
    }

    IDropTarget* registered = nullptr;
    int registers = 0, revokes = 0;
};

class DropTargetTest : public ::testing::Test {
  protected:
    DropTargetTest()
        : target_(
              &window_,
              [this](unsigned message) {
                  messages_.push_back(message);
                  urlsAtMessage_.push_back(DroppedUrl);
              },
              [this] { return accepting_; }) {
        DroppedUrl = "previous";
        Downloading = false;
    }
    ~DropTargetTest() override { Downloading = false; }

    CountingDropWindow window_;
    std::vector<unsigned> messages_;
    std::vector<std::string> urlsAtMessage_;
    bool accepting_ = true;  // what the attempt answers when asked whether it takes a drop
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
    EXPECT_EQ(data.lastFormat.ptd, nullptr);
    EXPECT_EQ(data.lastFormat.dwAspect, DVASPECT_CONTENT);
    EXPECT_EQ(data.lastFormat.lindex, -1);
    EXPECT_EQ(data.lastFormat.tymed, TYMED_HGLOBAL);

    effect = DROPEFFECT_COPY | DROPEFFECT_MOVE;
    EXPECT_EQ(target_.Drop(&data, 0, {}, &effect), c.dropResult);
    // A copy, never a move: a move tells the dragging program to delete its text.
    EXPECT_EQ(effect, c.started ? DROPEFFECT_COPY : DROPEFFECT_NONE);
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
    EXPECT_EQ(effect, DROPEFFECT_NONE);
    EXPECT_TRUE(messages_.empty());
}

struct OverCase {
    const char* name;
    friend void PrintTo(const OverCase& c, std::ostream* os) { *os << c.name; }
    HRESULT query;     // the data object's answer to the format check
    bool downloading;  // Downloading is set
    bool accepting;    // the attempt takes a drop (no box of its own is open)
    DWORD offered;     // what the dragging program allows
    DWORD answer;      // DragEnter's and DragOver's effect
    bool started;      // whether the drop that follows starts an attempt
};

class OverAndDrop : public DropTargetTest, public ::testing::WithParamInterface<OverCase> {};

// DragEnter, DragOver and Drop answer an effect the dragging program allows (a copy, else a
// link) when the drop would start an attempt, and nothing at all otherwise, from the moment
// the drag enters; a refused drop takes no data.
TEST_P(OverAndDrop, AnswerAnAllowedEffectOrNothing) {
    const auto& c = GetParam();
    FakeDataObject data(c.query, S_OK, "http://a/b");
    Downloading = c.downloading;
    accepting_ = c.accepting;
    DWORD effect = c.offered;
    EXPECT_EQ(target_.DragEnter(&data, 0, {}, &effect), c.query);
    EXPECT_EQ(effect, c.answer) << "DragEnter";
    effect = c.offered;
    EXPECT_EQ(target_.DragOver(0, {}, &effect), S_OK);
    EXPECT_EQ(effect, c.answer) << "DragOver";
    EXPECT_EQ(target_.DragLeave(), S_OK);
    effect = c.offered;
    target_.Drop(&data, 0, {}, &effect);
    EXPECT_EQ(effect, c.answer);
    EXPECT_EQ(messages_.size(), c.started ? 1u : 0u);
    EXPECT_EQ(DroppedUrl, c.started ? "http://a/b" : "previous");
    EXPECT_EQ(data.gets, c.started ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, OverAndDrop,
    ::testing::Values(
        OverCase{"CopyOffered", S_OK, false, true, DROPEFFECT_COPY, DROPEFFECT_COPY, true},
        OverCase{"MoveOfferedToo", S_OK, false, true, DROPEFFECT_COPY | DROPEFFECT_MOVE,
                 DROPEFFECT_COPY, true},
        OverCase{"LinkAlone", S_OK, false, true, DROPEFFECT_LINK, DROPEFFECT_LINK, true},
        OverCase{"LinkAndMove", S_OK, false, true, DROPEFFECT_LINK | DROPEFFECT_MOVE,
                 DROPEFFECT_LINK, true},
        OverCase{"MoveAlone", S_OK, false, true, DROPEFFECT_MOVE, DROPEFFECT_NONE, false},
        OverCase{"EveryEffect", S_OK, false, true,
                 DROPEFFECT_COPY | DROPEFFECT_MOVE | DROPEFFECT_LINK, DROPEFFECT_COPY, true},
        OverCase{"LinkOnlyWhileDownloading", S_OK, true, true, DROPEFFECT_LINK, DROPEFFECT_NONE,
                 false},
        OverCase{"NoTextOffered", DV_E_FORMATETC, false, true, DROPEFFECT_COPY, DROPEFFECT_NONE,
                 false},
        OverCase{"WhileDownloading", S_OK, true, true, DROPEFFECT_COPY | DROPEFFECT_MOVE,
                 DROPEFFECT_NONE, false},
        OverCase{"WhileABoxIsOpen", S_OK, false, false, DROPEFFECT_COPY | DROPEFFECT_MOVE,
                 DROPEFFECT_NONE, false},
        OverCase{"WhileBoth", S_OK, true, false, DROPEFFECT_COPY, DROPEFFECT_NONE, false}),
    [](const auto& info) { return std::string(info.param.name); });

// A source may hand out another medium than the one asked for: it is not read as memory, and
// it is still released.
TEST_F(DropTargetTest, MediumOtherThanMemoryIsNotRead) {
    FakeDataObject data(S_OK, S_OK, "http://a/b");
    data.mediumTymed = TYMED_FILE;
    DWORD effect = DROPEFFECT_COPY;
    ASSERT_EQ(target_.DragEnter(&data, 0, {}, &effect), S_OK);
    effect = DROPEFFECT_COPY;
    EXPECT_EQ(target_.Drop(&data, 0, {}, &effect), DV_E_TYMED);
    EXPECT_EQ(effect, DROPEFFECT_NONE);
    EXPECT_EQ(data.gets, 1);
    EXPECT_EQ(data.Memory().LockCount(), 0);
    EXPECT_EQ(data.refs, 1u) << "the medium is handed back";
    EXPECT_TRUE(messages_.empty());
    EXPECT_EQ(DroppedUrl, "previous");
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
    CountingDropWindow window;
    {
        TDragAndDropOLE target(&window, [](unsigned) {});
        EXPECT_TRUE(target.Registered());
        EXPECT_EQ(window.registered, &target);
        EXPECT_EQ(RegisterDragDrop(&window, &target), DRAGDROP_E_ALREADYREGISTERED);
    }
    EXPECT_EQ(window.registered, nullptr);
    EXPECT_EQ(window.revokes, 1);
}

// A registration that failed is not withdrawn: the window's registration may be another
// target's.
TEST(DropRegistration, FailureIsKnownAndLeavesTheOtherRegistrationAlone) {
    CountingDropWindow window;
    TDragAndDropOLE first(&window, [](unsigned) {});
    {
        TDragAndDropOLE second(&window, [](unsigned) {});
        EXPECT_FALSE(second.Registered());
        EXPECT_EQ(second.RegisterResult, DRAGDROP_E_ALREADYREGISTERED);
    }
    EXPECT_EQ(window.revokes, 0);
    EXPECT_EQ(window.registered, &first);

    TDragAndDropOLE nowhere(nullptr, [](unsigned) {});
    EXPECT_FALSE(nowhere.Registered());
    EXPECT_EQ(nowhere.RegisterResult, DRAGDROP_E_INVALIDHWND);
}

TEST(DropRegistration, OleSessionKnowsItsOutcome) {
    OleSession ole;
    EXPECT_TRUE(ole.Ok());
    EXPECT_EQ(ole.Result, S_OK);
}

}  // namespace
