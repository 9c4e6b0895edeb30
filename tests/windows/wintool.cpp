// A helper for the desktop tests of the native program, run under the same Wine: it reads the
// windows of the desktop and acts on them the way a user or a screen reader would reach them.
// Everything it finds goes into the file named first (never to standard output: a pipe held
// by Wine's services would keep its reader waiting).
//
//   wintool OUT list                      every window: top-level ones and their children
//   wintool OUT focus                     the window with the keyboard focus: class and text
//   wintool OUT press CAPTION BUTTON      presses a button of the dialog with that caption
//   wintool OUT clipboard TEXT            puts TEXT on the clipboard as plain text
//   wintool OUT proxy HOST:PORT|off       the Internet settings' proxy in the registry
//   wintool OUT accessible CLASS          what the system's accessibility says of the client
//                                         area of the first window of that class: a line for
//                                         the area, then one per child (role, name, state,
//                                         place on the screen)
//   wintool OUT accpress CLASS NAME       the default action of that window's child so named
//   wintool OUT close CLASS               posts WM_CLOSE to the first top-level window of that
//                                         class, as another program asking it to close does
//   wintool OUT endsession CLASS          sends it WM_QUERYENDSESSION, then WM_ENDSESSION, as
//                                         the system ending the user's session does
//   wintool OUT usage CLASS               what the process of the first top-level window of that
//                                         class holds: "handles N working_kib W
//                                         peak_working_kib P"
//   wintool OUT monitor CLASS             the first window of that class, its monitor, the
//                                         monitor's work area and where the window says it goes
//                                         maximised (WM_GETMINMAXINFO): four lines "name left
//                                         top right bottom"
//   wintool OUT notify CLASS CODE         posts the notification CODE (a number) of the first
//                                         window of that class to its top-level window, as the
//                                         control itself sends it (WM_COMMAND)
//
// A list line is tab-separated: depth, handle, class, text (line breaks as \n), left, top,
// width, height (within the parent's client area; on the screen for top-level windows),
// visible, enabled, left and top on the screen, and for top-level windows the state (normal,
// minimized, maximized) and whether it is the foreground window. Children follow their parent.

#include <windows.h>

#include <oleacc.h>
#include <psapi.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace {

FILE* out = nullptr;

std::string Escaped(const std::string& text) {
    std::string escaped;
    for (const char c : text) {
        if (c == '\n')
            escaped += "\\n";
        else if (c == '\r')
            continue;
        else if (c == '\t')
            escaped += "\\t";
        else
            escaped += c;
    }
    return escaped;
}

std::string Text(HWND window) {
    char text[4096]{};
    // WM_GETTEXT with a time-out: a hung window must not hang the test.
    DWORD_PTR length = 0;
    SendMessageTimeoutA(window, WM_GETTEXT, sizeof text, reinterpret_cast<LPARAM>(text),
                        SMTO_ABORTIFHUNG, 2000, &length);
    return text;
}

std::string ClassOf(HWND window) {
    char name[256]{};
    GetClassNameA(window, name, sizeof name);
    return name;
}

void ListWindow(HWND window, int depth) {
    RECT place{};
    GetWindowRect(window, &place);
    const POINT screen{place.left, place.top};
    if (HWND parent = GetAncestor(window, GA_PARENT); depth > 0 && parent)
        MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&place), 2);
    std::fprintf(out, "%d\t%p\t%s\t%s\t%ld\t%ld\t%ld\t%ld\t%d\t%d\t%ld\t%ld", depth,
                 static_cast<void*>(window), ClassOf(window).c_str(), Escaped(Text(window)).c_str(),
                 place.left, place.top, place.right - place.left, place.bottom - place.top,
                 IsWindowVisible(window) ? 1 : 0, IsWindowEnabled(window) ? 1 : 0, screen.x,
                 screen.y);
    if (depth == 0) {
        std::fprintf(out, "\t%s\t%s",
                     IsIconic(window)   ? "minimized"
                     : IsZoomed(window) ? "maximized"
                                        : "normal",
                     GetForegroundWindow() == window ? "foreground" : "background");
    }
    std::fprintf(out, "\n");
    for (HWND child = GetWindow(window, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
        ListWindow(child, depth + 1);
}

BOOL CALLBACK ListTopLevel(HWND window, LPARAM) {
    ListWindow(window, 0);
    return TRUE;
}

// The button's text without its access-key marker.
std::string Plain(std::string text) {
    std::string plain;
    for (const char c : text) {
        if (c != '&')
            plain += c;
    }
    return plain;
}

struct Press {
    std::string caption;
    std::string button;
    bool pressed = false;
};

BOOL CALLBACK PressIn(HWND window, LPARAM data) {
    auto* press = reinterpret_cast<Press*>(data);
    if (ClassOf(window) != "#32770" || !IsWindowVisible(window) || Text(window) != press->caption)
        return TRUE;
    for (HWND child = GetWindow(window, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        if (ClassOf(child) == "Button" && Plain(Text(child)) == press->button) {
            // As a click on the button does: its command to the dialog.
            PostMessageA(window, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(child), BN_CLICKED),
                         reinterpret_cast<LPARAM>(child));
            press->pressed = true;
            return FALSE;
        }
    }
    return TRUE;
}

bool PutOnClipboard(const std::string& text) {
    if (!OpenClipboard(nullptr))
        return false;
    EmptyClipboard();
    HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, text.size() + 1);
    char* bytes = static_cast<char*>(GlobalLock(memory));
    std::memcpy(bytes, text.c_str(), text.size() + 1);
    GlobalUnlock(memory);
    const bool put = SetClipboardData(CF_TEXT, memory) != nullptr;
    CloseClipboard();
    return put;
}

bool SetProxy(const std::string& server) {
    HKEY key = nullptr;
    if (RegCreateKeyExA(HKEY_CURRENT_USER,
                        "Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings", 0,
                        nullptr, 0, KEY_SET_VALUE, nullptr, &key, nullptr) != ERROR_SUCCESS)
        return false;
    const DWORD enable = server == "off" ? 0 : 1;
    bool ok =
        RegSetValueExA(key, "ProxyEnable", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&enable),
                       sizeof enable) == ERROR_SUCCESS;
    if (enable) {
        ok = ok && RegSetValueExA(key, "ProxyServer", 0, REG_SZ,
                                  reinterpret_cast<const BYTE*>(server.c_str()),
                                  static_cast<DWORD>(server.size() + 1)) == ERROR_SUCCESS;
    }
    RegCloseKey(key);
    return ok;
}

// The first window of this class, top-level or child, depth first.
HWND FindByClass(HWND parent, const std::string& className) {
    for (HWND window = parent ? GetWindow(parent, GW_CHILD) : GetTopWindow(nullptr); window;
         window = GetWindow(window, GW_HWNDNEXT)) {
        if (ClassOf(window) == className)
            return window;
        if (HWND inside = FindByClass(window, className))
            return inside;
    }
    return nullptr;
}

std::string Narrow(BSTR text) {
    if (!text)
        return {};
    const int length = WideCharToMultiByte(CP_ACP, 0, text, -1, nullptr, 0, nullptr, nullptr);
    std::string narrow(static_cast<std::size_t>(length > 0 ? length : 1), '\0');
    WideCharToMultiByte(CP_ACP, 0, text, -1, narrow.data(), length, nullptr, nullptr);
    narrow.resize(std::strlen(narrow.c_str()));
    SysFreeString(text);
    return narrow;
}

// One accessible object or element: "role<TAB>name<TAB>state<TAB>left top width height".
std::string Describe(IAccessible* object, long child) {
    VARIANT id;
    VariantInit(&id);
    id.vt = VT_I4;
    id.lVal = child;
    BSTR name = nullptr;
    object->get_accName(id, &name);
    VARIANT role;
    VariantInit(&role);
    char roleText[128] = "";
    if (SUCCEEDED(object->get_accRole(id, &role)) && role.vt == VT_I4)
        GetRoleTextA(static_cast<DWORD>(role.lVal), roleText, sizeof roleText);
    VARIANT state;
    VariantInit(&state);
    std::string states;
    if (SUCCEEDED(object->get_accState(id, &state)) && state.vt == VT_I4 &&
        (state.lVal & STATE_SYSTEM_UNAVAILABLE))
        states = "unavailable";
    long left = 0, top = 0, width = 0, height = 0;
    object->accLocation(&left, &top, &width, &height, id);
    return std::string(roleText) + "\t" + Escaped(Narrow(name)) + "\t" + states + "\t" +
           std::to_string(left) + " " + std::to_string(top) + " " + std::to_string(width) + " " +
           std::to_string(height);
}

IAccessible* ClientObject(const std::string& className) {
    HWND window = FindByClass(nullptr, className);
    if (!window) {
        std::fprintf(out, "no window of class %s\n", className.c_str());
        return nullptr;
    }
    IAccessible* object = nullptr;
    const HRESULT result =
        AccessibleObjectFromWindow(window, static_cast<DWORD>(OBJID_CLIENT), __uuidof(IAccessible),
                                   reinterpret_cast<void**>(&object));
    if (FAILED(result)) {
        std::fprintf(out, "no accessible object (error %08lx)\n",
                     static_cast<unsigned long>(result));
        return nullptr;
    }
    return object;
}

// Every child of the client area: an element of its own (its number) or an object (self).
bool ListAccessible(const std::string& className) {
    IAccessible* client = ClientObject(className);
    if (!client)
        return false;
    std::fprintf(out, "self\t%s\n", Describe(client, CHILDID_SELF).c_str());
    long count = 0;
    client->get_accChildCount(&count);
    for (long child = 1; child <= count; ++child) {
        VARIANT id;
        VariantInit(&id);
        id.vt = VT_I4;
        id.lVal = child;
        IDispatch* dispatch = nullptr;
        IAccessible* object = nullptr;
        if (client->get_accChild(id, &dispatch) == S_OK && dispatch &&
            SUCCEEDED(dispatch->QueryInterface(__uuidof(IAccessible),
                                               reinterpret_cast<void**>(&object)))) {
            std::fprintf(out, "object\t%s\n", Describe(object, CHILDID_SELF).c_str());
            object->Release();
        } else {
            std::fprintf(out, "element\t%s\n", Describe(client, child).c_str());
        }
        if (dispatch)
            dispatch->Release();
    }
    client->Release();
    return true;
}

bool PressAccessible(const std::string& className, const std::string& name) {
    IAccessible* client = ClientObject(className);
    if (!client)
        return false;
    long count = 0;
    client->get_accChildCount(&count);
    bool pressed = false;
    for (long child = 1; child <= count && !pressed; ++child) {
        VARIANT id;
        VariantInit(&id);
        id.vt = VT_I4;
        id.lVal = child;
        BSTR childName = nullptr;
        if (SUCCEEDED(client->get_accName(id, &childName)) && Narrow(childName) == name)
            pressed = SUCCEEDED(client->accDoDefaultAction(id));
    }
    client->Release();
    return pressed;
}

// Another program's request to close: a posted WM_CLOSE, whatever the window is doing. Or the
// end of the session as the system tells it, each message sent and answered: asked, then told.
bool Close(const std::string& className, bool session) {
    HWND window = FindWindowA(className.c_str(), nullptr);
    if (!window || !session)
        return window && PostMessageA(window, WM_CLOSE, 0, 0);
    const LRESULT agreed = SendMessageA(window, WM_QUERYENDSESSION, 0, ENDSESSION_LOGOFF);
    SendMessageA(window, WM_ENDSESSION, agreed ? TRUE : FALSE, ENDSESSION_LOGOFF);
    return agreed != 0;
}

// The handles a process holds, counted in the system's list of every handle
// (NtQuerySystemInformation, SystemHandleInformation): Wine answers GetProcessHandleCount for
// another process with 0.
struct HandleEntry {
    ULONG ownerProcess;
    BYTE objectType;
    BYTE flags;
    USHORT value;
    PVOID object;
    ULONG access;
};
struct HandleList {
    ULONG count;
    HandleEntry entries[1];
};

long CountHandles(DWORD process) {
    using Query = LONG(WINAPI*)(ULONG, PVOID, ULONG, PULONG);
    const auto query = reinterpret_cast<Query>(reinterpret_cast<void*>(
        GetProcAddress(GetModuleHandleA("ntdll.dll"), "NtQuerySystemInformation")));
    if (!query)
        return -1;
    constexpr ULONG SystemHandleInformation = 16;
    constexpr LONG InfoLengthMismatch = static_cast<LONG>(0xC0000004);
    std::string buffer(64 * 1024, '\0');
    LONG status;
    while ((status = query(SystemHandleInformation, buffer.data(),
                           static_cast<ULONG>(buffer.size()), nullptr)) == InfoLengthMismatch)
        buffer.resize(buffer.size() * 2);
    if (status < 0)
        return -1;
    const auto* list = reinterpret_cast<const HandleList*>(buffer.data());
    long count = 0;
    for (ULONG i = 0; i < list->count; ++i)
        count += list->entries[i].ownerProcess == process ? 1 : 0;
    return count;
}

// What the process of the window holds: its handles, and its working set.
bool PrintUsage(const char* windowClass) {
    const HWND window = FindWindowA(windowClass, nullptr);
    DWORD id = 0;
    if (!window || !GetWindowThreadProcessId(window, &id))
        return false;
    const HANDLE process = OpenProcess(PROCESS_QUERY_INFORMATION | PROCESS_VM_READ, FALSE, id);
    if (!process)
        return false;
    PROCESS_MEMORY_COUNTERS memory{};
    memory.cb = sizeof memory;
    const bool known = K32GetProcessMemoryInfo(process, &memory, sizeof memory);
    if (known) {
        std::fprintf(out, "handles %ld working_kib %llu peak_working_kib %llu\n", CountHandles(id),
                     static_cast<unsigned long long>(memory.WorkingSetSize / 1024),
                     static_cast<unsigned long long>(memory.PeakWorkingSetSize / 1024));
    }
    CloseHandle(process);
    return known;
}

// ---- Monitors -------------------------------------------------------------------------

void PrintArea(const char* name, const RECT& area) {
    std::fprintf(out, "%s %ld %ld %ld %ld\n", name, area.left, area.top, area.right, area.bottom);
}

bool DescribeMonitor(const std::string& className) {
    HWND window = FindByClass(nullptr, className);
    MONITORINFO info{};
    info.cbSize = sizeof info;
    if (!window || !GetMonitorInfoA(MonitorFromWindow(window, MONITOR_DEFAULTTONEAREST), &info))
        return false;
    RECT place{};
    GetWindowRect(window, &place);
    PrintArea("window", place);
    PrintArea("monitor", info.rcMonitor);
    PrintArea("work", info.rcWork);
    // Where the window says it goes when maximised: its answer to WM_GETMINMAXINFO, asked with
    // the system's defaults for this monitor (the position relative to the monitor's corner).
    MINMAXINFO limits{};
    const int frameX = GetSystemMetrics(SM_CXFRAME), frameY = GetSystemMetrics(SM_CYFRAME);
    limits.ptMaxPosition = {-frameX, -frameY};
    limits.ptMaxSize = {info.rcMonitor.right - info.rcMonitor.left + 2 * frameX,
                        info.rcMonitor.bottom - info.rcMonitor.top + 2 * frameY};
    SendMessageA(window, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&limits));
    const RECT maximised{info.rcMonitor.left + limits.ptMaxPosition.x,
                         info.rcMonitor.top + limits.ptMaxPosition.y,
                         info.rcMonitor.left + limits.ptMaxPosition.x + limits.ptMaxSize.x,
                         info.rcMonitor.top + limits.ptMaxPosition.y + limits.ptMaxSize.y};
    PrintArea("maximised", maximised);
    return true;
}

bool Notify(const std::string& className, const std::string& code) {
    HWND control = FindByClass(nullptr, className);
    if (!control)
        return false;
    const auto notification = static_cast<WORD>(std::stoul(code, nullptr, 0));
    return PostMessageA(GetAncestor(control, GA_ROOT), WM_COMMAND,
                        MAKEWPARAM(GetDlgCtrlID(control), notification),
                        reinterpret_cast<LPARAM>(control)) != FALSE;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3)
        return 2;
    out = std::fopen(argv[1], "w");
    if (!out)
        return 2;
    // Places as the system has them, at any scale: not shrunk to 96 dots per inch for a helper
    // that never said it knows about scales.
    SetProcessDPIAware();
    const std::string command = argv[2];
    int status = 0;
    if (command == "list") {
        EnumWindows(ListTopLevel, 0);
    } else if (command == "focus") {
        GUITHREADINFO thread{};
        thread.cbSize = sizeof thread;
        if (GetGUIThreadInfo(0, &thread) && thread.hwndFocus) {
            std::fprintf(out, "%s\t%s\n", ClassOf(thread.hwndFocus).c_str(),
                         Escaped(Text(thread.hwndFocus)).c_str());
        }
    } else if (command == "press" && argc == 5) {
        Press press{argv[3], argv[4]};
        EnumWindows(PressIn, reinterpret_cast<LPARAM>(&press));
        std::fprintf(out, "%s\n", press.pressed ? "pressed" : "not found");
        status = press.pressed ? 0 : 1;
    } else if (command == "clipboard" && argc == 4) {
        status = PutOnClipboard(argv[3]) ? 0 : 1;
        std::fprintf(out, "%s\n", status == 0 ? "put" : "failed");
    } else if (command == "proxy" && argc == 4) {
        status = SetProxy(argv[3]) ? 0 : 1;
        std::fprintf(out, "%s\n", status == 0 ? "set" : "failed");
    } else if (command == "accessible" && argc == 4) {
        CoInitialize(nullptr);
        status = ListAccessible(argv[3]) ? 0 : 1;
        CoUninitialize();
    } else if (command == "accpress" && argc == 5) {
        CoInitialize(nullptr);
        status = PressAccessible(argv[3], argv[4]) ? 0 : 1;
        std::fprintf(out, "%s\n", status == 0 ? "pressed" : "not found");
        CoUninitialize();
    } else if ((command == "close" || command == "endsession") && argc == 4) {
        status = Close(argv[3], command == "endsession") ? 0 : 1;
        std::fprintf(out, "%s\n", status == 0 ? "done" : "not found or refused");
    } else if (command == "usage" && argc == 4) {
        status = PrintUsage(argv[3]) ? 0 : 1;
    } else if (command == "notify" && argc == 5) {
        status = Notify(argv[3], argv[4]) ? 0 : 1;
    } else if (command == "monitor" && argc == 4) {
        status = DescribeMonitor(argv[3]) ? 0 : 1;
    } else {
        status = 2;
    }
    std::fclose(out);
    return status;
}
