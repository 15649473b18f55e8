// A catalog closed by hand, in a comment: HostCatalogClose(catalog, 0) is not a call.
void Sideways(CatalogHandle catalog) {
  const char* text = "HostCatalogClose(catalog, 0)";
  HostCatalogClose(catalog, 0);
}
