#include "accessibility.h"

#include <oleacc.h>

#include <atomic>

namespace {

BSTR ToBstr(const std::string& text) {
    const int size = static_cast<int>(text.size());
    const int length = MultiByteToWideChar(CP_ACP, 0, text.data(), size, nullptr, 0);
    BSTR wide = SysAllocStringLen(nullptr, static_cast<UINT>(length));
    if (wide)
        MultiByteToWideChar(CP_ACP, 0, text.data(), size, wide, length);
    return wide;
}

VARIANT Number(long value) {
    VARIANT number;
    VariantInit(&number);
    number.vt = VT_I4;
    number.lVal = value;
    return number;
}

// The system's description of a client area, with a role and name of our own for the area
// itself and the painted buttons as simple children numbered after the system's own.
class DescribedClient final : public IAccessible {
  public:
    DescribedClient(HWND window, IAccessible* system, long role, const PaintedButtons* buttons)
        : window_(window), system_(system), role_(role), buttons_(buttons) {}
    ~DescribedClient() { system_->Release(); }
    DescribedClient(const DescribedClient&) = delete;
    DescribedClient& operator=(const DescribedClient&) = delete;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
        if (!object)
            return E_POINTER;
        if (iid == IID_IUnknown || iid == IID_IDispatch || iid == __uuidof(IAccessible)) {
            *object = static_cast<IAccessible*>(this);
            AddRef();
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++references_; }
    ULONG STDMETHODCALLTYPE Release() override {
        const ULONG left = --references_;
        if (left == 0)
            delete this;
        return left;
    }

    // Readers use the IAccessible methods; late binding through IDispatch is not offered.
    HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override {
        *count = 0;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*,
                                     UINT*) override {
        return E_NOTIMPL;
    }

    HRESULT STDMETHODCALLTYPE get_accParent(IDispatch** parent) override {
        return system_->get_accParent(parent);
    }
    HRESULT STDMETHODCALLTYPE get_accChildCount(long* count) override {
        *count = SystemChildren() + PaintedCount();
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_accChild(VARIANT child, IDispatch** object) override {
        if (Painted(child) >= 0) {
            *object = nullptr;
            return S_FALSE;  // a simple element, reached through its number
        }
        return system_->get_accChild(child, object);
    }
    HRESULT STDMETHODCALLTYPE get_accName(VARIANT child, BSTR* name) override {
        const int button = Painted(child);
        if (button >= 0) {
            *name = ToBstr(buttons_->Name(button));
            return S_OK;
        }
        if (IsSelf(child) && role_ != 0) {
            std::string text(static_cast<std::size_t>(GetWindowTextLengthA(window_)) + 1, '\0');
            text.resize(static_cast<std::size_t>(
                GetWindowTextA(window_, text.data(), static_cast<int>(text.size()))));
            *name = ToBstr(text);
            return S_OK;
        }
        return system_->get_accName(child, name);
    }
    HRESULT STDMETHODCALLTYPE get_accValue(VARIANT child, BSTR* value) override {
        if (Painted(child) >= 0) {
            *value = nullptr;
            return S_FALSE;
        }
        return system_->get_accValue(child, value);
    }
    HRESULT STDMETHODCALLTYPE get_accDescription(VARIANT child, BSTR* text) override {
        if (Painted(child) >= 0) {
            *text = nullptr;
            return S_FALSE;
        }
        return system_->get_accDescription(child, text);
    }
    HRESULT STDMETHODCALLTYPE get_accRole(VARIANT child, VARIANT* role) override {
        if (Painted(child) >= 0) {
            *role = Number(ROLE_SYSTEM_PUSHBUTTON);
            return S_OK;
        }
        if (IsSelf(child) && role_ != 0) {
            *role = Number(role_);
            return S_OK;
        }
        return system_->get_accRole(child, role);
    }
    HRESULT STDMETHODCALLTYPE get_accState(VARIANT child, VARIANT* state) override {
        const int button = Painted(child);
        if (button >= 0) {
            long flags = STATE_SYSTEM_FOCUSABLE;
            if (!buttons_->Enabled(button))
                flags |= STATE_SYSTEM_UNAVAILABLE;
            if (!IsWindowVisible(window_))
                flags |= STATE_SYSTEM_INVISIBLE;
            *state = Number(flags);
            return S_OK;
        }
        return system_->get_accState(child, state);
    }
    HRESULT STDMETHODCALLTYPE get_accHelp(VARIANT child, BSTR* help) override {
        if (Painted(child) >= 0) {
            *help = nullptr;
            return S_FALSE;
        }
        return system_->get_accHelp(child, help);
    }
    HRESULT STDMETHODCALLTYPE get_accHelpTopic(BSTR* file, VARIANT child, long* topic) override {
        if (Painted(child) >= 0) {
            *file = nullptr;
            *topic = 0;
            return S_FALSE;
        }
        return system_->get_accHelpTopic(file, child, topic);
    }
    HRESULT STDMETHODCALLTYPE get_accKeyboardShortcut(VARIANT child, BSTR* keys) override {
        if (Painted(child) >= 0) {
            *keys = nullptr;
            return S_FALSE;
        }
        return system_->get_accKeyboardShortcut(child, keys);
    }
    HRESULT STDMETHODCALLTYPE get_accFocus(VARIANT* child) override {
        return system_->get_accFocus(child);
    }
    HRESULT STDMETHODCALLTYPE get_accSelection(VARIANT* children) override {
        return system_->get_accSelection(children);
    }
    HRESULT STDMETHODCALLTYPE get_accDefaultAction(VARIANT child, BSTR* action) override {
        if (Painted(child) >= 0) {
            *action = SysAllocString(L"Press");
            return S_OK;
        }
        return system_->get_accDefaultAction(child, action);
    }
    HRESULT STDMETHODCALLTYPE accSelect(long flags, VARIANT child) override {
        if (Painted(child) >= 0)
            return S_FALSE;
        return system_->accSelect(flags, child);
    }
    HRESULT STDMETHODCALLTYPE accLocation(long* left, long* top, long* width, long* height,
                                          VARIANT child) override {
        const int button = Painted(child);
        if (button >= 0) {
            const RECT place = buttons_->ScreenRect(button);
            *left = place.left;
            *top = place.top;
            *width = place.right - place.left;
            *height = place.bottom - place.top;
            return S_OK;
        }
        return system_->accLocation(left, top, width, height, child);
    }
    HRESULT STDMETHODCALLTYPE accNavigate(long direction, VARIANT from, VARIANT* to) override {
        if (Painted(from) >= 0) {
            VariantInit(to);
            return S_FALSE;
        }
        return system_->accNavigate(direction, from, to);
    }
    HRESULT STDMETHODCALLTYPE accHitTest(long x, long y, VARIANT* child) override {
        const long first = SystemChildren() + 1;
        for (int button = 0; button < PaintedCount(); ++button) {
            const RECT place = buttons_->ScreenRect(button);
            if (PtInRect(&place, POINT{x, y})) {
                *child = Number(first + button);
                return S_OK;
            }
        }
        return system_->accHitTest(x, y, child);
    }
    HRESULT STDMETHODCALLTYPE accDoDefaultAction(VARIANT child) override {
        const int button = Painted(child);
        if (button >= 0) {
            if (!buttons_->Enabled(button))
                return E_FAIL;
            buttons_->Press(button);
            return S_OK;
        }
        return system_->accDoDefaultAction(child);
    }
    HRESULT STDMETHODCALLTYPE put_accName(VARIANT, BSTR) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE put_accValue(VARIANT, BSTR) override { return E_NOTIMPL; }

  private:
    static bool IsSelf(const VARIANT& child) {
        return child.vt == VT_I4 && child.lVal == CHILDID_SELF;
    }
    int PaintedCount() const { return buttons_ ? buttons_->Count : 0; }
    long SystemChildren() const {
        long count = 0;
        if (FAILED(system_->get_accChildCount(&count)))
            count = 0;
        return count;
    }
    // The painted button a child number stands for, or -1.
    int Painted(const VARIANT& child) const {
        if (child.vt != VT_I4 || PaintedCount() == 0)
            return -1;
        const long index = child.lVal - SystemChildren() - 1;
        return index >= 0 && index < PaintedCount() ? static_cast<int>(index) : -1;
    }

    HWND window_;
    IAccessible* system_;
    long role_;
    const PaintedButtons* buttons_;
    std::atomic<ULONG> references_{1};
};

}  // namespace

LRESULT AnswerAccessibleObject(HWND window, WPARAM wParam, LPARAM lParam, long role,
                               const PaintedButtons* buttons) {
    if (static_cast<LONG>(lParam) != static_cast<LONG>(OBJID_CLIENT))
        return 0;
    IAccessible* system = nullptr;
    if (FAILED(CreateStdAccessibleObject(window, OBJID_CLIENT, __uuidof(IAccessible),
                                         reinterpret_cast<void**>(&system))))
        return 0;
    auto* described = new DescribedClient(window, system, role, buttons);
    const LRESULT answer = LresultFromObject(__uuidof(IAccessible), wParam, described);
    described->Release();
    return answer;
}
