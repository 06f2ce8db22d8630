# Draws docs/r-range-metrics.png: how far the population-weighted centroid of each
# example model has moved from where it began, year by year, from one range_metrics()
# call over both files. Run from the checkout after R CMD INSTALL r/:
#   Rscript docs/r-range-metrics.R
library(ternwick)
library(ggplot2)

files <- c("examples/heathland.mp", "examples/fenland-windows.mp")
metrics <- range_metrics(files, start_year = 2000, smooth = "median:3")
metrics$model <- sub("\\.mp$", "", basename(metrics$file))
picture <- ggplot(metrics, aes(year, weighted_displacement, colour = model)) +
  geom_line(linewidth = 1, na.rm = TRUE) +
  geom_point(size = 1.4, na.rm = TRUE) +
  scale_colour_manual(values = c("#0072B2", "#D55E00")) +
  labs(title = "How far each range's centre has moved",
       subtitle = "Weighted centroid from its first-year position, running median of 3 years",
       x = "year", y = "distance (map units)", colour = "model") +
  theme_minimal(base_size = 12) +
  theme(legend.position = "bottom", plot.title.position = "plot")
ggsave("docs/r-range-metrics.png", picture, width = 7, height = 4.2, dpi = 110, bg = "white")
