# Writes a page of the site from a document of docs/: the document in HTML (cmark) in place of
# @BODY@ of the template. A link to another document becomes its name in words, as the site
# does not carry the documents.
#   cmake -DCMARK=<cmark> -DMARKDOWN=<file.md> -DTEMPLATE=<page.html.in> -DOUT=<page.html> -P markdown-page.cmake
execute_process(COMMAND ${CMARK} --to html ${MARKDOWN} OUTPUT_VARIABLE BODY RESULT_VARIABLE failed)
if(failed)
    message(FATAL_ERROR "cmark could not read ${MARKDOWN}")
endif()
string(REGEX REPLACE "<a href=\"([a-z_-]+)\\.md(#[^\"]*)?\">([^<]*)</a>" "\\3 (docs/\\1.md)" BODY
       "${BODY}")
configure_file(${TEMPLATE} ${OUT}.new @ONLY)
file(RENAME ${OUT}.new ${OUT})
