// Keeps the terminal library non-empty while the backend sources are being written.
namespace torva::screen {
int TermPlaceholder() { return 0; }
}  // namespace torva::screen
