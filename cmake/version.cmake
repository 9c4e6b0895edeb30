# The program's version, in one place for the program's build and the Windows check.
# MOSSGRAB_VERSION is the file version (project()'s); MOSSGRAB_PRODUCT_VERSION the version the
# user is shown as the product's (the Windows version resource's ProductVersion). Both reach the
# program, the .rc, the manifest and the resource check through configure_file and -D.
set(MOSSGRAB_VERSION 2.0.1.0)
set(MOSSGRAB_PRODUCT_VERSION "1.5")
