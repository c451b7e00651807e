# Answers of DCMTK's configure-time check programs for mingw-w64, loaded with -C by
# scripts/setup-windows so that its configure need not run them under wine.
