/*
 * Opens an SDL window with an OpenGL 3.3 core context and keeps it and the App's Screen struct in
 * step, in both directions. pump drains SDL's event queue into Input and records size changes in
 * Screen. apply sends changes made in Screen to the window, then reads back the size the window
 * really has. The applied fields remember the last known state of the window, so a setting goes to
 * SDL only when it differs from them.
 */
#include "platform/render/Window.h"

#include <SDL.h>
#include <epoxy/gl.h>

#include <algorithm>

#include "platform/core/App.h"
#include "platform/input/Input.h"

namespace bm {
namespace {

// Letters, digits, function keys and keypad 1 to 9 are mapped by offset, so SDLK_c becomes
// KeyCode::A + 2. This needs each of those KeyCode runs to stay contiguous and in the same order
// as SDL's.
KeyCode keyFromSdl(SDL_Keycode k) {
    if (k >= SDLK_a && k <= SDLK_z) return static_cast<KeyCode>(static_cast<int>(KeyCode::A) + (k - SDLK_a));
    if (k >= SDLK_0 && k <= SDLK_9) return static_cast<KeyCode>(static_cast<int>(KeyCode::Alpha0) + (k - SDLK_0));
    if (k >= SDLK_F1 && k <= SDLK_F12) return static_cast<KeyCode>(static_cast<int>(KeyCode::F1) + (k - SDLK_F1));
    if (k >= SDLK_KP_1 && k <= SDLK_KP_9) return static_cast<KeyCode>(static_cast<int>(KeyCode::Keypad1) + (k - SDLK_KP_1));
    switch (k) {
    // SDL places keypad 0 after keypad 9, so it cannot be part of the range above.
    case SDLK_KP_0: return KeyCode::Keypad0;
    case SDLK_KP_ENTER: return KeyCode::KeypadEnter;
    case SDLK_KP_PLUS: return KeyCode::KeypadPlus;
    case SDLK_KP_MINUS: return KeyCode::KeypadMinus;
    case SDLK_SPACE: return KeyCode::Space;
    case SDLK_RETURN: return KeyCode::Return;
    case SDLK_ESCAPE: return KeyCode::Escape;
    case SDLK_TAB: return KeyCode::Tab;
    case SDLK_BACKSPACE: return KeyCode::Backspace;
    case SDLK_DELETE: return KeyCode::Delete;
    case SDLK_INSERT: return KeyCode::Insert;
    case SDLK_HOME: return KeyCode::Home;
    case SDLK_END: return KeyCode::End;
    case SDLK_PAGEUP: return KeyCode::PageUp;
    case SDLK_PAGEDOWN: return KeyCode::PageDown;
    case SDLK_LSHIFT: return KeyCode::LeftShift;
    case SDLK_RSHIFT: return KeyCode::RightShift;
    case SDLK_LCTRL: return KeyCode::LeftControl;
    case SDLK_RCTRL: return KeyCode::RightControl;
    case SDLK_LALT: return KeyCode::LeftAlt;
    case SDLK_RALT: return KeyCode::RightAlt;
    case SDLK_UP: return KeyCode::UpArrow;
    case SDLK_DOWN: return KeyCode::DownArrow;
    case SDLK_LEFT: return KeyCode::LeftArrow;
    case SDLK_RIGHT: return KeyCode::RightArrow;
    case SDLK_MINUS: return KeyCode::Minus;
    case SDLK_EQUALS: return KeyCode::Equals;
    case SDLK_COMMA: return KeyCode::Comma;
    case SDLK_PERIOD: return KeyCode::Period;
    case SDLK_SLASH: return KeyCode::Slash;
    case SDLK_SEMICOLON: return KeyCode::Semicolon;
    case SDLK_QUOTE: return KeyCode::Quote;
    case SDLK_LEFTBRACKET: return KeyCode::LeftBracket;
    case SDLK_RIGHTBRACKET: return KeyCode::RightBracket;
    case SDLK_BACKSLASH: return KeyCode::Backslash;
    case SDLK_BACKQUOTE: return KeyCode::BackQuote;
    case SDLK_CAPSLOCK: return KeyCode::CapsLock;
    case SDLK_MENU: return KeyCode::Menu;
    // pump drops None, so an unmapped key produces no key event.
    default: return KeyCode::None;
    }
}

// SDL numbers buttons left 1, middle 2, right 3; engines number them left 0, right 1, middle 2.
int buttonFromSdl(Uint8 b) {
    switch (b) {
    case SDL_BUTTON_LEFT: return 0;
    case SDL_BUTTON_RIGHT: return 1;
    case SDL_BUTTON_MIDDLE: return 2;
    case SDL_BUTTON_X1: return 3;
    case SDL_BUTTON_X2: return 4;
    // Negative marks a button without a number; pump ignores it.
    default: return -1;
    }
}

}  // namespace

// Builds in the order video subsystem, window, context, and each failure undoes the finished steps
// in reverse before returning null. The Window object is made only once everything has succeeded,
// so its destructor never sees a half-open state.
std::unique_ptr<Window> Window::open(const WindowOptions& o, std::string* error) {
    auto fail = [&](std::string why) -> std::unique_ptr<Window> {
        if (error) *error = std::move(why);
        return nullptr;
    };
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return fail(std::string("no display: ") + SDL_GetError());
    // SDL reads these attributes when the window and context are created, so they must be set
    // before either.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | (o.hidden ? SDL_WINDOW_HIDDEN : SDL_WINDOW_SHOWN);
    // The desktop variant covers the screen at its present mode instead of switching the display
    // to o.width x o.height.
    if (o.fullScreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    SDL_Window* win = SDL_CreateWindow(o.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                       std::max(1, o.width), std::max(1, o.height), flags);
    if (!win) {
        // The message is copied before the clean-up, because later SDL calls may replace the error
        // text.
        std::string why = std::string("cannot open a window: ") + SDL_GetError();
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return fail(why);
    }
    SDL_GLContext ctx = SDL_GL_CreateContext(win);
    if (!ctx) {
        std::string why = std::string("no OpenGL 3.3 core context: ") + SDL_GetError();
        SDL_DestroyWindow(win);
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return fail(why);
    }
    // epoxy reports the version as major * 10 + minor, so 3.3 is 33. It asks the current context,
    // which SDL_GL_CreateContext has just set.
    if (epoxy_gl_version() < 33) {
        SDL_GL_DeleteContext(ctx);
        SDL_DestroyWindow(win);
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return fail("the OpenGL driver offers less than version 3.3");
    }
    // The result is ignored on purpose of opening: a driver that refuses the interval does not
    // make open fail.
    SDL_GL_SetSwapInterval(o.vsync ? 1 : 0);
    std::unique_ptr<Window> w(new Window());
    w->window_ = win;
    w->context_ = ctx;
    w->windowId_ = SDL_GetWindowID(win);
    // Read back rather than taken from the options, since the window manager may have granted
    // another size.
    SDL_GetWindowSize(win, &w->appliedWidth_, &w->appliedHeight_);
    w->appliedFullScreen_ = o.fullScreen;
    return w;
}

// The context goes before the window it was made for. The last call balances the SDL_InitSubSystem
// in open; SDL counts these, so another open window keeps video running.
Window::~Window() {
    if (context_) SDL_GL_DeleteContext(static_cast<SDL_GLContext>(context_));
    if (window_) SDL_DestroyWindow(window_);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

void Window::makeCurrent() {
    // Switching contexts can be costly, so the call is skipped when this one is already current.
    if (SDL_GL_GetCurrentContext() != context_) SDL_GL_MakeCurrent(window_, static_cast<SDL_GLContext>(context_));
}

void Window::swap() { SDL_GL_SwapWindow(window_); }

// Measured in framebuffer pixels, which is the unit a GL viewport needs; SDL lets it differ from
// the window size that Screen holds.
int Window::drawableWidth() const {
    int w = 0, h = 0;
    SDL_GL_GetDrawableSize(window_, &w, &h);
    return w;
}

int Window::drawableHeight() const {
    int w = 0, h = 0;
    SDL_GL_GetDrawableSize(window_, &w, &h);
    return h;
}

void Window::pump(App& app) {
    Input& in = app.input();
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
        switch (e.type) {
        case SDL_QUIT: app.Quit(); break;
        case SDL_WINDOWEVENT:
            // The queue serves the whole process, so size and close events of another window are
            // passed over.
            if (e.window.windowID != windowId_) break;
            if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
                // Updating the applied size together with Screen keeps apply from taking a resize
                // by the user for a request by the game and setting the window's size again.
                appliedWidth_ = e.window.data1;
                appliedHeight_ = e.window.data2;
                app.screen().width = e.window.data1;
                app.screen().height = e.window.data2;
                in.pushScreenSize(e.window.data1, e.window.data2);
            } else if (e.window.event == SDL_WINDOWEVENT_CLOSE) {
                app.Quit();
            }
            break;
        case SDL_KEYDOWN:
        case SDL_KEYUP:
            if (e.key.repeat) break;  // held keys stay held; repeats are not new presses
            if (KeyCode k = keyFromSdl(e.key.keysym.sym); k != KeyCode::None) in.pushKeyEvent(k, e.type == SDL_KEYDOWN);
            break;
        // Typed text arrives apart from key presses, already composed by the keyboard layout or
        // input method, as UTF-8.
        case SDL_TEXTINPUT: in.pushText(e.text.text); break;
        case SDL_MOUSEMOTION:
            in.pushMouseMove(Vector2{static_cast<float>(e.motion.x), static_cast<float>(e.motion.y)},
                             Vector2{static_cast<float>(e.motion.xrel), static_cast<float>(e.motion.yrel)});
            break;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
            if (int b = buttonFromSdl(e.button.button); b >= 0) {
                // The position goes in first so that the click lands where it happened, even if no
                // motion event came before it.
                in.pushMouseMove(Vector2{static_cast<float>(e.button.x), static_cast<float>(e.button.y)});
                in.pushMouseButton(b, e.type == SDL_MOUSEBUTTONDOWN);
            }
            break;
        case SDL_MOUSEWHEEL: in.pushMouseWheel(Vector2{static_cast<float>(e.wheel.x), static_cast<float>(e.wheel.y)}); break;
        default: break;
        }
    }
}

// The order matters: the full screen switch comes first because a size is requested only for a
// window, and the size is read back after both since either can change it.
void Window::apply(Screen& screen, App& app) {
    if (screen.fullScreen != appliedFullScreen_) {
        SDL_SetWindowFullscreen(window_, screen.fullScreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
        appliedFullScreen_ = screen.fullScreen;
    }
    // Skipped in full screen, where the desktop decides the size; the read-back below then
    // replaces whatever Screen asked for.
    if (!screen.fullScreen && (screen.width != appliedWidth_ || screen.height != appliedHeight_) && screen.width > 0 &&
        screen.height > 0) {
        SDL_SetWindowSize(window_, screen.width, screen.height);
    }
    int w = 0, h = 0;
    SDL_GetWindowSize(window_, &w, &h);
    // Comparing with Screen as well catches a request that was not met. If Screen asks for 5000 x
    // 4000 and the window stays at 1920 x 1080, the applied size still matches, but Screen has to
    // be put back to 1920 x 1080 and Input told.
    if (w > 0 && h > 0 && (w != appliedWidth_ || h != appliedHeight_ || w != screen.width || h != screen.height)) {
        appliedWidth_ = w;
        appliedHeight_ = h;
        screen.width = w;
        screen.height = h;
        app.input().pushScreenSize(w, h);
    }
    if (screen.cursorLocked != appliedCursorLocked_) {
        // Relative mode hides the cursor and reports motion without stopping at the window's edge.
        SDL_SetRelativeMouseMode(screen.cursorLocked ? SDL_TRUE : SDL_FALSE);
        appliedCursorLocked_ = screen.cursorLocked;
    }
    if (screen.cursorVisible != appliedCursorVisible_) {
        SDL_ShowCursor(screen.cursorVisible ? SDL_ENABLE : SDL_DISABLE);
        appliedCursorVisible_ = screen.cursorVisible;
    }
}

std::vector<Resolution> Window::displayModes() const {
    std::vector<Resolution> out;
    int display = SDL_GetWindowDisplayIndex(window_);
    // The lookup returns a negative number on failure; display 0 is used instead.
    if (display < 0) display = 0;
    int n = SDL_GetNumDisplayModes(display);
    // A failed count is negative, so the loop does not run and the list comes back empty.
    for (int i = 0; i < n; ++i) {
        SDL_DisplayMode m;
        // SDL gives a rate of 0 when it is unspecified, and 60 is assumed. Modes that cannot be
        // read are left out.
        if (SDL_GetDisplayMode(display, i, &m) == 0) out.push_back({m.w, m.h, m.refresh_rate > 0 ? m.refresh_rate : 60});
    }
    return out;
}

bool Window::setVsync(bool on) {
    // The swap interval belongs to the current context, so this window's must be current first.
    // The result is false when the driver refuses the setting.
    makeCurrent();
    return SDL_GL_SetSwapInterval(on ? 1 : 0) == 0;
}

}  // namespace bm
