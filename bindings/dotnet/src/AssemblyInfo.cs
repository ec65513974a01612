// The library's tests reach its converters directly, to check what crosses into native code.
using System.Runtime.CompilerServices;

[assembly:InternalsVisibleTo("Corvane.Tests")]
