# Empties the folder a brief fuzz run writes its finds to, so every run of
# the test command starts from the seeds alone and takes the same time.
#   cmake -DDIR=folder -P fresh_folder.cmake
file(REMOVE_RECURSE ${DIR})
file(MAKE_DIRECTORY ${DIR})
