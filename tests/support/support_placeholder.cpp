// Keeps the support library non-empty; the shared fixtures sit beside it.
namespace torva::test {
int SupportPlaceholder() { return 0; }
}  // namespace torva::test
