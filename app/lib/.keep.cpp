// keeps the app_common library non-empty before it has sources
