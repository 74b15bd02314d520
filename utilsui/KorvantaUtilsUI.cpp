// Anchor of the interface library; its services and QML types live in the subfolders.
namespace KorvantaUtilsUI {
const char* moduleName() { return "KorvantaUtilsUI"; }
}
