#include "ui.h"

#include "fatal.h"
#include "gamedefs.h"
#include "gamewindow.h"

#include <SDL.h>

#include <cstdint>
#include <cstdlib>
#include <iostream>

UI::UI() : UI(nullptr, nullptr) {}

UI::UI(const char* caption, GenericSurface* icon) : screen(nullptr), mQuit(false) {
    if (SDL_Init(SDL_INIT_TIMER | SDL_INIT_VIDEO) < 0) {
        fatalError(std::cerr, std::string("UI:: Unable to init SDL: ") + SDL_GetError());
    }
    std::atexit(SDL_Quit);
    if (caption != nullptr) {
        nameWindow(caption, icon); // the icon only counts before the mode is set
    }
    screen = SDL_SetVideoMode(kScreenWidth, kScreenHeight, 32, SDL_HWSURFACE | SDL_DOUBLEBUF);
    if (screen == nullptr) {
        fatalError(std::cerr, std::string("UI:: Unable to switch video mode: ") + SDL_GetError());
    }
    SDL_ShowCursor(SDL_DISABLE);
    defaultQuitSignals();
    std::cout << "UI:: inicializacao ok" << std::endl;
}

UI::~UI() = default;

void UI::drawBackground(Stage* s) {
    GenericRect dest = {0, 0, kScreenWidth, kScreenHeight};
    GenericRect* window = s->getCurrentSurfaceRect();
    SDL_UpperBlit(s->getBackground(), window, screen, &dest);
}

void UI::drawActor(Actor& actor) {
    GenericSurface* frame = actor.getSurface();
    const int x = truncToPixel(actor.getCoordX());
    const int y = truncToPixel(actor.getCoordY());
    // An enemy that has fallen for minutes is far below the window; narrowed
    // into the rectangle's 16 bits its y would wrap and bring it back as a
    // ghost. Whatever lies wholly outside the window is simply not drawn.
    if (x >= kScreenWidth || y >= kScreenHeight || x <= -frame->w || y <= -frame->h ||
        x < INT16_MIN || y < INT16_MIN) {
        return;
    }
    GenericRect dest = {static_cast<Sint16>(x), static_cast<Sint16>(y), 0, 0};
    SDL_UpperBlit(frame, nullptr, screen, &dest);
}

void UI::drawPC(std::vector<PC*>* a) {
    for (size_t i = 0; i < a->size(); ++i) {
        PC* pc = a->at(i);
        if (pc->drawableState()) {
            drawActor(*pc);
        }
    }
}

void UI::drawNPC(std::list<NPC>& n) {
    for (NPC& npc : n) {
        if (npc.isOut() && npc.drawableState()) {
            drawActor(npc);
        }
    }
}

void UI::drawProjectiles(std::list<Projectile>& /*p*/) {}

void UI::drawBonus(std::list<Bonus>* /*b*/) {}

void UI::flip() {
    SDL_Flip(screen);
}

void UI::getActions() {}

void UI::setCaption(const std::string& caption) {
    nameWindow(caption.c_str(), nullptr);
}
