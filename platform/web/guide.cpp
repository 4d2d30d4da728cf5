// The page's guide (platform/web/dom/play_guide.h) handed to the page
// whenever what it says changes: the page shows the hints and the touch
// controls from it.
#include <emscripten.h>

#include "platform/web/dom/play_guide.h"
#include "platform/web/web.h"

namespace {

Guide guide;

EM_JS(void, page_guide, (const char* json, int bytes), { Module.strandor.guide(UTF8ToString(json, bytes)); });

}  // namespace

void web_guide_update() {
    if (!update_guide(guide)) return;
    const std::string json = guide_json(guide);
    page_guide(json.data(), static_cast<int>(json.size()));
}
